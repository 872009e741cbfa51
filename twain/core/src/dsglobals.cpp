// Module-wide flags of the data source.
#include "dsglobals.h"

int g_bNoUI;
int g_bAppMode;
int g_bNoAdjust;
int g_bDevClosed;
int g_bCloseReqInAppMode;
int g_bNeedScan;
int g_bScanJobRunning;

int g_nNegotiatedXRes = 150;
int g_nNegotiatedYRes = 150;
int g_nNegotiatedBitDepth;
int g_nNegotiatedFeeder;
int g_bNextPageAvailable;

int g_bHostOffice;
int g_bHostAlignWidth4;
int g_bHostMsScan;
int g_bHostPhotoshop;
int g_bHostPhotoshopNotCS4;
int g_bHostPhotoshopCS2;
int g_bHostAcrobat;
int g_bHostIEdit;
int g_bHostIEditOld;
int g_bHostTwainClientU;
