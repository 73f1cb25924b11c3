/* Preloaded into sanitizer runs: dlclose leaves every library mapped. The GL driver is
   unloaded at exit, before the leak report, and leaks inside an unloaded library can be
   neither named nor matched by lsan.supp. (Full stack unwinding on every allocation would
   also name them, but deadlocks inside the driver's JIT.) */
#include <dlfcn.h>

int dlclose(void *handle) {
  (void)handle;
  return 0;
}
