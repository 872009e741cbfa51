// afxdisp.h: OLE start-up of the framework (AfxOleInit, AfxEnableControlContainer, in afxwin.h).
#pragma once

#include "afxwin.h"
