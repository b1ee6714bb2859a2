/*
 * Numeric resource identifiers for the main dialog and the program icon.
 */
#pragma once

#define IDD_DRAWFIND_DIALOG 101
#define IDI_DRAWFIND 109
