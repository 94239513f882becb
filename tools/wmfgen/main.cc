// wmfgen: writes a picture for every graphical diagram of a capture, as the host writes them
// into the model's picture folder: OUTDIR/<ISN, six digits>.wmf, a placeable metafile with the
// diagram's type and name and a box for every object in it (as the site's pictures have them),
// each joined to the next by an arrow.
//   wmfgen CAPTURE OUTDIR
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/cli.h"
#include "common/format.h"
#include "common/text.h"
#include "dodozed/core/replay.h"
#include "dodozed/html/host_pages.h"
#include "metafile.h"

namespace {

const talvo::cli::Usage kUsage = {
    "wmfgen", "usage: wmfgen CAPTURE OUTDIR\n",
    "Writes a picture for every graphical diagram of a capture of the host's messages, as the\n"
    "host writes them into the model's picture folder: OUTDIR/NNNNNN.wmf (the diagram's ISN),\n"
    "a placeable metafile with the diagram's type and name and a box for every object in it,\n"
    "each joined to the next by an arrow.\n"};

// The site's colours for the boxes of each kind of object.
uint32_t Fill(talvo::html::BoxFamily family) {
  switch (family) {
    case talvo::html::BoxFamily::kPeople: return wmfgen::Rgb(218, 242, 222);
    case talvo::html::BoxFamily::kEvent: return wmfgen::Rgb(252, 243, 214);
    case talvo::html::BoxFamily::kData: return wmfgen::Rgb(253, 228, 208);
    default: return wmfgen::Rgb(219, 233, 252);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (int rc = talvo::cli::AnswerStandardOptions(kUsage, argc, argv); rc >= 0) return rc;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') return talvo::cli::UnexpectedArgument(kUsage, argv[i]);
  }
  if (argc != 3) return talvo::cli::UsageError(kUsage, "a capture and a folder");
  dodozed::HeadlessExporter app;
  talvo::Status st = app.Replay(argv[1]);
  if (st.ok()) st = app.fs->MakeDirs(argv[2]);
  if (!st.ok()) {
    std::fprintf(stderr, "wmfgen: %s\n", st.message().c_str());
    return 1;
  }
  // The objects of each diagram (a name once per diagram), in the dictionary's order.
  const dodozed::TDataDictionary& dict = app.data.DataDictionary;
  std::map<int32_t, std::vector<wmfgen::Box>> objects;
  std::map<int32_t, int32_t> last_name;
  for (int32_t i = 1; i <= dict.DefRefCount(); ++i) {
    const dodozed::TDefRefEntry& e = dict.DefRefs(i);
    if (!talvo::html::DrawnInPicture(e.Group)) continue;
    auto seen = last_name.find(e.DiagrISN);
    if (seen != last_name.end() && seen->second == e.NameNum) continue;
    last_name[e.DiagrISN] = e.NameNum;
    objects[e.DiagrISN].push_back(
        {dodozed::UnderscoreToSpace(dict.Names(e.NameNum).Name), Fill(talvo::html::BoxFamilyOf(e.Group))});
  }
  const dodozed::TModelData& model = app.data.ModelData;
  int written = 0;
  for (int32_t i = 1; i <= model.Count(); ++i) {
    const dodozed::TDiagramData* d = model.GetDiagram(i);
    if (!d->HasPicture()) continue;
    std::string title = d->GetLongTypeName() + " " + dodozed::UnderscoreToSpace(d->GetName());
    std::string file = talvo::Fmt("%s/%6.6d.wmf", talvo::ExcludeTrailingBackslash(argv[2]), d->ISN);
    st = app.fs->Write(file, wmfgen::DiagramPicture(title, objects[d->ISN]));
    if (!st.ok()) {
      std::fprintf(stderr, "wmfgen: %s\n", st.message().c_str());
      return 1;
    }
    ++written;
  }
  std::printf("wmfgen: %d pictures in %s\n", written, argv[2]);
  return 0;
}
