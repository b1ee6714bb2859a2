// Resource identifiers of Blocara.
#pragma once

#define IDR_MAINFRAME 128
#define IDD_TESSEL_DIALOG 102
