// Module-wide flags of the data source: the negotiated mode and the host adaptations.
#pragma once

extern int g_bNoUI;
extern int g_bAppMode;
extern int g_bNoAdjust;
extern int g_bDevClosed;
extern int g_bCloseReqInAppMode;
extern int g_bNeedScan;
extern int g_bScanJobRunning;

// Values negotiated for a scan without user interface.
extern int g_nNegotiatedXRes;
extern int g_nNegotiatedYRes;
extern int g_nNegotiatedBitDepth;
extern int g_nNegotiatedFeeder;
// The next-page-available result of the last MSG_ENDXFER.
extern int g_bNextPageAvailable;

extern int g_bHostOffice;
extern int g_bHostAlignWidth4;
extern int g_bHostMsScan;
extern int g_bHostPhotoshop;
extern int g_bHostPhotoshopNotCS4;
extern int g_bHostPhotoshopCS2;
extern int g_bHostAcrobat;
extern int g_bHostIEdit;
extern int g_bHostIEditOld;
extern int g_bHostTwainClientU;
