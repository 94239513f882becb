#include "dbclimp/library.h"

#include <new>
#include <stdexcept>

#include "dbclimp/messages.h"

namespace talvo::dbclimp {

const char TForm4::kCaption[] = "TALVO Database Import Utility";
const char TForm4::kLabels[3][24] = {"Exporting Classes", "Exporting Relations", "Generating EIF"};

Library::Library(DataAccess& data, MessageBoxPort& boxes, FileSystem& fs, WorkFolder& work, HelpPort& help,
                 UiPort& ui)
    : set(data, choices, help),
      form2(set),
      form3(set),
      form1(set),
      exporter(data, boxes, fs, work, *this),
      boxes_(boxes),
      work_(work),
      ui_(ui) {
  set.import = [this] { return Import(); };
  data.set_busy_observer(this);
}

void Library::ShowError(const Status& st) {
  if (!st.ok()) ImportMessage(boxes_, st.message(), kStyleError);
}

void Library::DBGetNext(int32_t* result) {
  result_ = result;
  if (call_counter == 0) {
    // The windows come up in the order TForm2, TForm1, TForm3, TForm4: the database list is
    // filled, then the mapping dialog's creation makes the library's folder current.
    ShowError(form2.FormCreate());
    std::string folder;
    SetWorkingFolder(work_, boxes_, &folder);
    ui_.RunDialogs();
    ++call_counter;
    return;
  }
  ++call_counter;
  int r = WriteDiagram();
  if (result_ != nullptr) *result_ = r;
  if (r == 0) ReleaseRecords();
}

int Library::WriteDiagram() {
  // Classes that share one key with many attribute rows (an empty key matches every empty key)
  // can make a diagram larger than the memory of the host's process: the import then ends
  // with an error box instead of answering 1 again and again with the diagram before.
  try {
    return exporter.WriteNextDiagram();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  ImportMessage(boxes_, E6006Text("The diagram is larger than the memory the import can use."), kStyleError);
  return 0;
}

void Library::ShowProgr(int type, int value) {
  if (progress_calls++ == 0) {
    form4 = TForm4();
    form4.visible = true;
  } else if (type >= 1 && type <= 3) {
    form4.position[static_cast<size_t>(type - 1)] = value;
  } else {
    return;
  }
  ui_.ProgressChanged();
}

void Library::Busy(int waited, int limit) {
  if (!busy_) {
    busy_ = true;
    visible_before_busy_ = form4.visible;
  }
  form4.visible = true;
  form4.status = BusyText(waited, limit);
  ui_.ProgressChanged();
}

void Library::BusyOver() {
  if (!busy_) return;
  busy_ = false;
  form4.status.clear();
  form4.visible = visible_before_busy_;
  ui_.ProgressChanged();
}

Status Library::Import() {
  // A message box shown during the import runs a message loop of its own, which may deliver
  // another press of Import: that one starts nothing.
  if (importing_) return Status::Ok();
  importing_ = true;
  Status st = exporter.ReadClassTables(choices);
  if (!st.ok()) {
    importing_ = false;
    return st;
  }
  exporter.NormaliseNames();
  int r = WriteDiagram();
  if (result_ != nullptr) *result_ = r;
  if (r == 0) ReleaseRecords();
  // The dialogs have done their part: they go out of sight so that nothing in them can start
  // another import while the host takes the diagrams.
  form1.visible = form2.visible = form3.visible = false;
  set.terminated = true;
  return Status::Ok();
}

void Library::ReleaseRecords() {
  if (!exporter.holds_records()) return;
  exporter.ReleaseRecords();
  form4.visible = false;
  ui_.ProgressChanged();
}

}  // namespace talvo::dbclimp
