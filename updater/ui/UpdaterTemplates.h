#pragma once
// The updater's dialog templates (the update window, template 102).

constexpr int IDD_UPDATE_DIALOG = 102;
constexpr int IDC_PROGRESS_FILE = 1000;
constexpr int IDC_STATIC_FILE = 1001;
constexpr int IDC_PROGRESS_TOTAL = 1003;
constexpr int IDC_STATIC_SIZE = 1004;

// Registers every template of the updater with the window system; call once at start-up.
void RegisterUpdaterTemplates();
