/*
 * Keeps the model's names and the definitions and references that follow each of them, in 1-based
 * lists whose slot 0 is a placeholder. Names arrive first, and each added name becomes the current
 * one. Every later AddDefRef belongs to the last added name; it is kept in full and also folded
 * into a per-name summary entry keyed by diagram, group and class. Reset or Prepare starts a new
 * model, an index from ISN to name number serves lookups, and the dump and CSV writers read the
 * lists from slot 1 on.
 */
#include "dodozed/core/data_dictionary.h"

#include "common/format.h"
#include "common/text.h"

namespace dodozed {

using talvo::Fmt;

// docrefs_ gets its single slot after Reset, which never touches it.
TDataDictionary::TDataDictionary() {
  names_.reserve(1000);
  defrefs_.reserve(2000);
  full_.reserve(2000);
  Reset();
  docrefs_.resize(1);
}

void TDataDictionary::Reset() {
  // Slot 0 starts afresh too: its entries would otherwise point into the new lists.
  names_.assign(1, TNameRec());
  defrefs_.assign(1, TDefRefEntry());
  full_.assign(1, TFullDefRef());
  name_by_isn_.Clear();
}

void TDataDictionary::Prepare(int32_t n) {
  Reset();
  if (n > 0) {
    // The count comes from the host: room for at most a large model's names up front, so that a
    // wrong header cannot make the program claim memory it will never use; the lists grow.
    const size_t kMostUpFront = 200000;
    // For example, n = 5,000,000 reserves 200,000 names, and n = 0 or a negative n reserves
    // nothing beyond what Reset leaves.
    size_t want = static_cast<size_t>(n) < kMostUpFront ? static_cast<size_t>(n) : kMostUpFront;
    names_.reserve(want);  // the index of their ISNs grows with the names that come
  }
}

// Each list gets one more than asked for the placeholder in slot 0; the ISN index holds only real
// names.
void TDataDictionary::Reserve(size_t names, size_t defrefs) {
  names_.reserve(names + 1);
  name_by_isn_.Reserve(names);
  defrefs_.reserve(defrefs + 1);
  full_.reserve(defrefs + 1);
}

void TDataDictionary::AddName(NameRecord&& record) {
  // Names are cut to 65 bytes, the same limit the const overload applies.
  if (record.Name.size() > 65) record.Name.resize(65);
  TNameRec rec;
  rec.ISN = record.ISN;
  rec.Name = std::move(record.Name);
  names_.push_back(std::move(rec));
  // The entry goes in after the push, so NameCount() is the new name's number; record.ISN is still
  // intact although Name was moved out.
  name_by_isn_.Add(record.ISN, NameCount());
}

void TDataDictionary::AddName(const NameRecord& record) {
  TNameRec rec;
  rec.ISN = record.ISN;
  rec.Name = record.Name.substr(0, 65);
  names_.push_back(std::move(rec));
  name_by_isn_.Add(record.ISN, NameCount());
}

// Every def or ref is kept whole in full_; the summary entries only count them.
void TDataDictionary::AddDefRef(const DefRefRecord& r) {
  int32_t cur_num = NameCount();
  TFullDefRef full;
  full.NameNum = cur_num;
  full.DiagrISN = r.diagr_isn;
  full.Group = r.group;
  full.DefRefClass = r.defref_class;
  full.DefOrRef = r.def_or_ref;
  full.SymbolId = r.symbol_id;
  full.ParentId = r.parent_id;
  full.DefId = r.def_id;
  for (int i = 0; i < 10; ++i) full.Attrs[i] = r.attrs[i];
  full_.push_back(full);

  TNameRec& cur = names_[cur_num];
  cur.NumDefRefs += 1;
  // Classes up to 15 count as definitions and higher ones as references, so class 15 is a def and
  // 16 a ref.
  if (r.defref_class <= 15) {
    cur.NumDefs += 1;
  } else {
    cur.NumRefs += 1;
  }
  // Only the current name's entries are ever appended, so each name's entries are contiguous,
  // which this FirstEntry range relies on. A repeat of the same diagram, group and class only
  // raises that entry's count.
  for (int32_t i = cur.FirstEntry; i < cur.FirstEntry + cur.EntryCount; ++i) {
    TDefRefEntry& e = defrefs_[i];
    if (e.DiagrISN == r.diagr_isn && e.Group == r.group && e.DefRefClass == r.defref_class) {
      e.Count += 1;
      return;
    }
  }
  TDefRefEntry e;
  e.NameNum = cur_num;
  e.DiagrISN = r.diagr_isn;
  e.Group = r.group;
  e.Count = 1;
  e.DefRefClass = r.defref_class;
  defrefs_.push_back(e);
  // This is set after the push, so DefRefCount already includes the new entry, which in the
  // 1-based list is its own index.
  if (cur.EntryCount == 0) cur.FirstEntry = DefRefCount();
  cur.EntryCount += 1;
}

// 0 is the not-found answer, which is why slot 0 of names_ is never a real name.
int32_t TDataDictionary::FindName(int32_t isn) const {
  return name_by_isn_.Find(isn, 0);
}

const std::string& TDataDictionary::GetNameByISN(int32_t isn) const {
  static const std::string kNone;
  int32_t i = FindName(isn);
  // An unknown ISN gives a shared empty string rather than slot 0's name.
  return i == 0 ? kNone : names_[i].Name;
}

std::string TDataDictionary::DumpNamesText() const {
  std::string out = "isn; name\r\n";
  // Lines end in CR LF, as in every dump and CSV written here.
  for (int32_t i = 1; i <= NameCount(); ++i) {
    out += Fmt("%d;%s", names_[i].ISN, names_[i].Name);
    out += "\r\n";
  }
  return out;
}

talvo::Status TDataDictionary::DumpNames(talvo::FileSystem& fs, const std::string& file) const {
  return fs.Write(file, DumpNamesText());
}

std::string TDataDictionary::DumpTextText() const {
  std::string out;
  auto line = [&out](const std::string& s) {
    out += s;
    out += "\r\n";
  };
  for (int32_t i = 1; i <= NameCount(); ++i) {
    const TNameRec& n = names_[i];
    line("");
    line(Fmt("%s (isn=%d)", n.Name, n.ISN));
    line(Fmt("  %d defrefs (%d defs, %d refs)", n.NumDefRefs, n.NumDefs, n.NumRefs));
    // Walks the name's contiguous summary entries.
    for (int32_t k = n.FirstEntry; k < n.FirstEntry + n.EntryCount; ++k) {
      const TDefRefEntry& e = defrefs_[k];
      line(Fmt("     dgr=%d, group=%d, class=%d, count=%d", e.DiagrISN, e.Group, e.DefRefClass, e.Count));
    }
  }
  line("***************************");
  line("diagr_isn, group, defref_class, def_or_ref, symbol_id, parent_id, def_id, attr* ");
  line("---------------------------");
  for (int32_t i = 1; i <= FullDefRefCount(); ++i) {
    const TFullDefRef& f = full_[i];
    std::string s = Fmt("%8d %8d %8d %2d %8d %8d %8d ( ", f.DiagrISN, f.Group, f.DefRefClass, f.DefOrRef,
                        f.SymbolId, f.ParentId, f.DefId);
    for (int a = 0; a < 10; ++a) s += Fmt("%d ", f.Attrs[a]);
    s += ")";
    line(s);
  }
  line("***************************");
  line(Fmt("Total: fulldefrefs=%8d, defrefs=%8d, names=%8d", FullDefRefCount(), DefRefCount(), NameCount()));
  return out;
}

talvo::Status TDataDictionary::DumpText(talvo::FileSystem& fs, const std::string& file) const {
  return fs.Write(file, DumpTextText());
}

std::string TDataDictionary::NamesCsv() const {
  std::string out = "ISN;name;num_defrefs;num_defs;num_refs\r\n";
  for (int32_t i = 1; i <= NameCount(); ++i) {
    const TNameRec& n = names_[i];
    out += Fmt("%d;%s;%d;%d;%d", n.ISN, n.Name, n.NumDefRefs, n.NumDefs, n.NumRefs);
    out += "\r\n";
  }
  return out;
}

std::string TDataDictionary::DefRefsCsv() const {
  std::string out =
      "namenum;name_isn;diagr_isn;group;defref_class;def_or_ref;symbol_id;parent_id;def_id;"
      "a01;a02;a03;a04;a05;a06;a07;a08;a09;a10\r\n";
  // Full records are listed in arrival order; NameNum ties each one back to its name.
  for (int32_t i = 1; i <= FullDefRefCount(); ++i) {
    const TFullDefRef& f = full_[i];
    // NameNum is range-checked before indexing; out of range, the name's ISN column shows 0.
    int32_t name_isn = f.NameNum >= 0 && f.NameNum <= NameCount() ? names_[f.NameNum].ISN : 0;
    out += Fmt("%d;%d;%d;%d;%d;%d;%d;%d;%d", f.NameNum, name_isn, f.DiagrISN, f.Group, f.DefRefClass,
               f.DefOrRef, f.SymbolId, f.ParentId, f.DefId);
    for (int a = 0; a < 10; ++a) out += Fmt(";%d", f.Attrs[a]);
    out += "\r\n";
  }
  return out;
}

// Writes nm.csv, then dd.csv, appending the names directly to folder, so folder must end in a
// separator; dd.csv is not tried if nm.csv fails.
talvo::Status TDataDictionary::SaveCsv(talvo::FileSystem& fs, const std::string& folder) const {
  talvo::Status st = fs.Write(folder + "nm.csv", NamesCsv());
  if (!st.ok()) return st;
  return fs.Write(folder + "dd.csv", DefRefsCsv());
}

}  // namespace dodozed
