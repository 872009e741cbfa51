// Control ids of the common dialogs.
#pragma once

#define chx1 0x0410
#define psh1 0x0400
#define stc1 0x0440
#define stc2 0x0441
#define stc3 0x0442
#define stc4 0x0443
#define lst1 0x0460
#define cmb1 0x0470
#define edt1 0x0480
#define edt2 0x0481
#define edt3 0x0482
