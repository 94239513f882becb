// Binds the five dialog exports through the ordinal import library, as hostsvc32 does. Built
// only to have its import table read; run without arguments it calls nothing.
#include "utilx32/utilx32_exports.h"

int main(int argc, char**) {
  if (argc > 99) {
    char answer[256];
    SelectOrCreateFolderEx(nullptr, "", "", answer);
    SelectValidatedFolderEx(nullptr, "", "", answer, "");
    SelectPictureDialogEx(nullptr, "", "", answer);
    SelectFileDialogEx(nullptr, "", "", "", answer);
    SaveFileDialogEx(nullptr, "", "", "", "", answer);
  }
  return 0;
}
