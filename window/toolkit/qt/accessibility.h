#pragma once

// Makes what assistive technologies read of the program's windows: each
// form a frame named by its caption, each line edit (the dialog's among
// them) through AccessibleLineEdit. Call once the QApplication exists.
void InstallAccessibility();
