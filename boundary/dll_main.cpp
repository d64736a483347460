#include <windows.h>

// Loading and unloading the module runs nothing of its own.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
