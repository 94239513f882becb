// wmfgen: writes a picture for every graphical diagram of a capture, as the host writes them
// into the model's picture folder: OUTDIR/<ISN, six digits>.wmf, a placeable metafile with the
// diagram's type and name and a box for every name defined in it.
//   wmfgen CAPTURE OUTDIR
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/format.h"
#include "common/text.h"
#include "dodozed/core/replay.h"
#include "metafile.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: wmfgen CAPTURE OUTDIR\n");
    return 2;
  }
  dodozed::HeadlessExporter app;
  talvo::Status st = app.Replay(argv[1]);
  if (st.ok()) st = app.fs->MakeDirs(argv[2]);
  if (!st.ok()) {
    std::fprintf(stderr, "wmfgen: %s\n", st.message().c_str());
    return 1;
  }
  // The names defined in each diagram, in the dictionary's order.
  const dodozed::TDataDictionary& dict = app.data.DataDictionary;
  std::map<int32_t, std::vector<std::string>> defined;
  for (int32_t i = 1; i <= dict.DefRefCount(); ++i) {
    const dodozed::TDefRefEntry& e = dict.DefRefs(i);
    if (e.DefRefClass <= 15) defined[e.DiagrISN].push_back(dodozed::UnderscoreToSpace(dict.Names(e.NameNum).Name));
  }
  const dodozed::TModelData& model = app.data.ModelData;
  int written = 0;
  for (int32_t i = 1; i <= model.Count(); ++i) {
    const dodozed::TDiagramData* d = model.GetDiagram(i);
    if (!d->HasPicture()) continue;
    uint32_t fill = d->DiagramType == 14   ? wmfgen::Rgb(255, 244, 200)
                    : d->DiagramType == 18 ? wmfgen::Rgb(210, 228, 255)
                                           : wmfgen::Rgb(214, 240, 214);
    std::string title = d->GetLongTypeName() + " " + dodozed::UnderscoreToSpace(d->GetName());
    std::string file = talvo::Fmt("%s/%6.6d.wmf", talvo::ExcludeTrailingBackslash(argv[2]), d->ISN);
    st = app.fs->Write(file, wmfgen::DiagramPicture(title, defined[d->ISN], fill));
    if (!st.ok()) {
      std::fprintf(stderr, "wmfgen: %s\n", st.message().c_str());
      return 1;
    }
    ++written;
  }
  std::printf("wmfgen: %d pictures in %s\n", written, argv[2]);
  return 0;
}
