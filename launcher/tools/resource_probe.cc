// Loads a copy of the launcher library and prints what its GetResource finds
// for each name given, one line per name. Used by the tests to check the
// library's own bundle lookup in a process that holds no other copy of the
// library's code.

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include <boost/filesystem/path.hpp>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: resource_probe LIBRARY NAME...\n");
    return 2;
  }
  void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "dlopen: %s\n", dlerror());
    return 2;
  }
  typedef std::string (*GetResourceFunction)(const boost::filesystem::path&);
  GetResourceFunction get_resource = reinterpret_cast<GetResourceFunction>(
      dlsym(handle, "_Z11GetResourceB5cxx11RKN5boost10filesystem4pathE"));
  if (!get_resource) {
    std::fprintf(stderr, "dlsym: %s\n", dlerror());
    return 2;
  }
  for (int i = 2; i < argc; ++i)
    std::printf("%s\n", get_resource(argv[i]).c_str());
  return 0;
}
