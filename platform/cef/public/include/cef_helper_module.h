// Stand-in: the sub-process "executable" of this platform. Renderers are the
// browser engine's web processes, which cannot run a program of ours; each
// of them loads every module in the helper folder instead (a folder
// "<name> Helper.app/Contents/MacOS" beside the framework folder of the
// module that holds the stand-in, or the folder of
// CefSettings::browser_subprocess_path when that is set). A helper module
// is written as a sub-process main function, which must call
// CefExecuteProcess, and names it once with CEF_HELPER_MODULE_MAIN. The
// engine then calls the module's entry point with the child's command
// line as the browser process made it (--type=renderer, the switches of
// OnBeforeChildProcessLaunch, the log settings); the main function receives
// it as argc and argv. Its result is ignored: the process runs on in the
// engine after the entry returns.

#ifndef CEF_INCLUDE_CEF_HELPER_MODULE_H_
#define CEF_INCLUDE_CEF_HELPER_MODULE_H_

typedef int (*CefHelperMainFunction)(int argc, char* argv[]);

// Called by the entry point that CEF_HELPER_MODULE_MAIN defines, with the
// engine's arguments of the web-extension entry (`engine_extension`,
// `initialization_data`). It must be the stand-in's one copy in the process
// (the library that holds it exports it), so that the application the main
// function hands to CefExecuteProcess meets the state this call sets up. A
// plain C name, so that a library can keep and export it by name.
extern "C" void CefRunHelperModule(void* engine_extension,
                                   const void* initialization_data,
                                   CefHelperMainFunction main_function);

#define CEF_HELPER_MODULE_MAIN(main_function)                             \
  extern "C" __attribute__((visibility("default"))) void                  \
  webkit_web_extension_initialize_with_user_data(void* extension,         \
                                                 const void* user_data) { \
    CefRunHelperModule(extension, user_data, main_function);              \
  }

#endif  // CEF_INCLUDE_CEF_HELPER_MODULE_H_
