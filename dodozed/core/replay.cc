#include "dodozed/core/replay.h"

#include "common/text.h"

namespace dodozed {

void ReplayMessages(MainForm& form, const std::vector<CaptureMessage>& messages) {
  for (const CaptureMessage& m : messages) form.CopyData(m.code, m.payload.data(), m.payload.size());
}

talvo::Status ReplayCaptureFile(talvo::FileSystem& fs, const std::string& path, MainForm& form) {
  std::string bytes;
  talvo::Status st = fs.Read(path, &bytes);
  if (!st.ok()) return st;
  CaptureCounts counts;
  st = CheckCapture(bytes, &counts);
  if (!st.ok()) return talvo::Status::Error(path + ": " + st.message());
  // The capture tells the size of the model before it arrives, as the host's names header
  // does for the names: the lists are made at their size once.
  form.Data().DataDictionary.Reserve(counts.Of(kMsgNamesRow), counts.Of(kMsgDefRefRow));
  form.ReserveMemo(counts.total);
  ForEachCaptureMessage(bytes, [&form](uint32_t code, talvo::ByteView payload) {
    form.CopyData(code, payload.data(), payload.size());
  });
  return talvo::Status::Ok();
}

bool WriteDebugFiles(MainForm& form, talvo::FileSystem& fs, const std::string& dir) {
  if (!form.DumpDict(fs, dir) || !form.Save(fs, dir) || !form.DdictCsv(fs, dir)) return false;
  form.ShowData();
  talvo::Status st = fs.Write(dir + "showdata.txt", talvo::JoinLinesCrLf(form.MemoLines().Lines()));
  if (!st.ok()) {
    talvo::StderrMessageBox().Show(kAppTitle, st.message(), talvo::kMbOk | talvo::kMbIconError);
    return false;
  }
  return true;
}

}  // namespace dodozed
