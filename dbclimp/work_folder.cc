/*
 * Asks the WorkFolder for the module's folder and makes it current; `folder` receives it only when
 * both steps succeed, and otherwise an error box is shown and false is returned.
 */
#include "dbclimp/work_folder.h"

#include "dbclimp/messages.h"

namespace talvo::dbclimp {

bool SetWorkingFolder(WorkFolder& work, MessageBoxPort& boxes, std::string* folder) {
  std::string f;
  if (!work.ModuleFolder(&f)) {
    ImportMessage(boxes, E6004Text(), kStyleError);
    return false;
  }
  if (!work.SetCurrent(f)) {
    ImportMessage(boxes, E6005Text(), kStyleError);
    return false;
  }
  *folder = f;
  return true;
}

}  // namespace talvo::dbclimp
