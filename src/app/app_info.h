#pragma once
// The program's own name and version, as the update check and the about pages show them.
#define QW_APP_NAME "Quillworth"
#define QW_APP_VERSION "0.1.0"
