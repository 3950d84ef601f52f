// CefCommandLine: a program, its switches and its arguments.

#ifndef CEF_INCLUDE_CEF_COMMAND_LINE_H_
#define CEF_INCLUDE_CEF_COMMAND_LINE_H_

#include <map>
#include <vector>

#include "include/cef_base.h"

// Parsing follows Chromium: "--name=value", "--name" and "-name" are
// switches, a lone "-" is an argument, and a lone "--" ends switch parsing
// (it and everything after it are arguments). Switch names are matched
// lower-case; when a switch repeats, the last value wins. Every method may be
// called on any thread.
class CefCommandLine : public virtual CefBase {
 public:
  typedef std::vector<CefString> ArgumentList;
  typedef std::map<CefString, CefString> SwitchMap;

  // An empty, writable command line.
  static CefRefPtr<CefCommandLine> CreateCommandLine();
  // The process's own command line, read-only: the one CefInitialize or
  // CefExecuteProcess was given, else the process's argv as the system
  // reports it.
  static CefRefPtr<CefCommandLine> GetGlobalCommandLine();

  virtual bool IsValid() = 0;
  // Changes to a read-only command line are refused and logged.
  virtual bool IsReadOnly() = 0;
  // A writable copy.
  virtual CefRefPtr<CefCommandLine> Copy() = 0;

  // argv[0] is the program.
  virtual void InitFromArgv(int argc, const char* const* argv) = 0;
  // Splits at white space, with "double quotes" grouping and backslash
  // escaping inside them; the first word is the program.
  // Stand-in: CEF offers this only on Windows; here it follows the same
  // rules rather than failing.
  virtual void InitFromString(const CefString& command_line) = 0;
  // Empties the line: no program, switches or arguments.
  virtual void Reset() = 0;

  // The program, the switches in the order given, then the arguments.
  virtual void GetArgv(std::vector<CefString>& argv) = 0;
  // GetArgv joined with single spaces, without quoting.
  virtual CefString GetCommandLineString() = 0;

  virtual CefString GetProgram() = 0;
  virtual void SetProgram(const CefString& program) = 0;

  virtual bool HasSwitches() = 0;
  virtual bool HasSwitch(const CefString& name) = 0;
  // "" for a missing switch and for one without a value.
  virtual CefString GetSwitchValue(const CefString& name) = 0;
  // Names (lower-case, without prefix) to values.
  virtual void GetSwitches(SwitchMap& switches) = 0;
  // Adds "--name", placed before the arguments.
  virtual void AppendSwitch(const CefString& name) = 0;
  // Adds "--name=value", placed before the arguments.
  virtual void AppendSwitchWithValue(const CefString& name,
                                     const CefString& value) = 0;

  virtual bool HasArguments() = 0;
  virtual void GetArguments(ArgumentList& arguments) = 0;
  virtual void AppendArgument(const CefString& argument) = 0;

  // Puts the space-separated words of `wrapper` (a debugger, for example)
  // before the program.
  virtual void PrependWrapper(const CefString& wrapper) = 0;
};

#endif  // CEF_INCLUDE_CEF_COMMAND_LINE_H_
