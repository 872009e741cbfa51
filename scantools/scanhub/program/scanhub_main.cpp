// The push-scan manager program: its one application object.
#include "scan_manager_app.h"

CScanManagerApp theApp;
