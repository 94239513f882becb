/*
 * Builds the sample capture from two static tables: names, each with its occurrences in diagrams,
 * and diagrams, each with its type, name, parent, owner and manager. SampleCapture emits messages
 * in a fixed order. It sends reset, model start, and a names header with the name count. Each name
 * row is followed by its def/ref rows, with the names sorted as a host sends them. It then sends
 * names end, the model header, one row per diagram, two presentation rows, the description text
 * block, an object message and model end. Diagram encodes one table entry and looks up the
 * parent's name and type in the same table, and both tables refer to diagrams through the ISNs in
 * the diagram enum.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "captures.h"
#include "common/text.h"
#include "dodozed/core/capture.h"
#include "dodozed/core/main_form.h"
#include "dodozed/core/records.h"

namespace capgen {

using dodozed::AppendCaptureMessage;

namespace {

// One occurrence of a name in a diagram; the class decides between definition and reference when
// the record is built.
struct Occurrence {
  int32_t diagram;
  uint16_t group;
  uint8_t cls;  // 0..15 definition, 16 and above reference
  uint16_t symbol;
};

struct SampleName {
  int32_t isn;
  const char* text;
  std::vector<Occurrence> occurrences;
};

// The ISN fields refer to other diagrams (parent) or to names (name, alt name, owner, manager); 0
// means none.
struct SampleDiagram {
  int32_t isn;
  uint8_t type, subtype;
  int32_t name_isn, alt_name_isn;
  int32_t parent_isn;  // 0: no parent diagram
  int32_t owner_isn, manager_isn;
  const char* title;
};

// Diagram ISNs.
enum : int32_t {
  // Presentation diagrams kPres1 and kPres2 are not in Diagrams() and are sent as separate
  // presentation rows.
  kBm = 100101,
  kBpOrder = 100110,
  kBpProcure = 100111,
  kBpService = 100112,
  kTdCredit = 100120,
  kTdInvoice = 100121,
  kTdApprove = 100122,
  kTdComplaint = 100123,
  kOrg = 100130,
  kDd = 100140,
  kEr = 100141,
  kDtCustomer = 100160,
  kCl = 100150,
  kPck = 100151,
  kCmp = 100170,
  kGlo = 100171,
  kPres1 = 100180,
  kPres2 = 100181,
};

// Object type codes.
enum : uint16_t {
  // These codes fill the group field of occurrences.
  kClass = 10, kAttribute = 14, kDiagram = 19, kEntity = 61, kField = 62, kDatatype = 60,
  kEvent = 150, kEmployee = 155, kPerformer = 157, kDecision = 160, kOrgUnit = 161,
  kPosition = 162, kResource = 163, kDataStore = 165, kTask = 208, kTaskRef = 210,
  kOwnerName = 910, kManagerName = 911, kBpDiagram = 350, kOrgDiagram = 351,
};

// Built once on first call and shared by reference. 5407 and 5501 each occur twice in kBpOrder, so
// the replay merges each pair into one entry; 5701 sends a name row with no def/ref rows.
const std::vector<SampleName>& Names() {
  static const std::vector<SampleName> names = {
      // Diagram names.
      {5001, "Nordwind Trading", {{kBm, kDiagram, 1, 1}}},
      {5002, "Order to Cash", {{kBpOrder, kBpDiagram, 1, 1}, {kBm, kTaskRef, 20, 4}}},
      {5003, "Procure to Pay", {{kBpProcure, kBpDiagram, 1, 1}, {kBm, kTaskRef, 20, 5}}},
      {5004, "Customer Service", {{kBpService, kBpDiagram, 1, 1}, {kBm, kTaskRef, 20, 6}}},
      {5005, "Check_credit_limit", {{kTdCredit, kDiagram, 1, 1}}},
      {5006, "Create_invoice", {{kTdInvoice, kDiagram, 1, 1}}},
      {5007, "Approve_purchase_order", {{kTdApprove, kDiagram, 1, 1}}},
      {5008, "Handle_complaint", {{kTdComplaint, kDiagram, 1, 1}}},
      {5009, "Organisation Nordwind", {{kOrg, kOrgDiagram, 1, 1}}},
      {5010, "Sales datatypes", {{kDd, kDiagram, 1, 1}}},
      {5011, "Customer and order data", {{kEr, kDiagram, 1, 1}}},
      {5012, "CUSTOMER table", {{kDtCustomer, kDiagram, 1, 1}}},
      {5013, "Order domain", {{kCl, kDiagram, 1, 1}}},
      {5014, "Sales package", {{kPck, kDiagram, 1, 1}}},
      {5015, "Sales competences", {{kCmp, kDiagram, 1, 1}}},
      {5016, "Sales glossary", {{kGlo, kDiagram, 1, 1}}},
      {5017, "Management overview", {{kPres1, kDiagram, 1, 1}}},
      {5018, "Project kick-off", {{kPres2, kDiagram, 1, 1}}},
      // Alternative names.
      {5101, "O2C", {{kBpOrder, 189, 1, 2}}},
      {5102, "P2P", {{kBpProcure, 189, 1, 2}}},
      // People: owners and managers.
      {5201, "Anna Berger", {{kOrg, kEmployee, 2, 30}, {kBpOrder, kOwnerName, 1, 0}, {kBpService, kOwnerName, 1, 0}}},
      {5202, "Jonas Keller", {{kOrg, kEmployee, 2, 31}, {kBpOrder, kManagerName, 1, 0}, {kBpProcure, kManagerName, 1, 0}}},
      {5203, "Mira Petersen", {{kOrg, kEmployee, 2, 32}, {kBpProcure, kOwnerName, 1, 0}}},
      // Organisational units and positions.
      {5301, "Sales", {{kOrg, kOrgUnit, 0, 10}, {kBpOrder, kOrgUnit, 20, 11}, {kBpOrder, kOrgUnit, 20, 12},
                       {kBpService, kOrgUnit, 20, 13}}},
      {5302, "Purchasing", {{kOrg, kOrgUnit, 0, 14}, {kBpProcure, kOrgUnit, 20, 15}}},
      {5303, "Accounting", {{kOrg, kOrgUnit, 0, 16}, {kBpOrder, kOrgUnit, 20, 17}, {kBpProcure, kOrgUnit, 20, 18}}},
      {5304, "Head of Sales", {{kOrg, kPosition, 0, 19}, {kTdCredit, kPerformer, 21, 3}}},
      {5305, "Clerk \"Accounts Receivable\"", {{kOrg, kPosition, 0, 20}, {kTdInvoice, kPerformer, 21, 3}}},
      // Tasks and events.
      {5401, "Receive order", {{kBpOrder, kTask, 0, 21}, {kBpService, kTaskRef, 20, 22}}},
      {5402, "Check credit limit", {{kBpOrder, kTask, 0, 23}, {kTdCredit, kTask, 20, 2}}},
      {5403, "Ship goods", {{kBpOrder, kTask, 0, 24}}},
      {5404, "Create invoice", {{kBpOrder, kTask, 0, 25}, {kTdInvoice, kTask, 20, 2}}},
      {5405, "Approve purchase order", {{kBpProcure, kTask, 0, 26}, {kTdApprove, kTask, 20, 2}}},
      {5406, "Handle complaint", {{kBpService, kTask, 0, 27}, {kTdComplaint, kTask, 20, 2}}},
      {5407, "Order arrived", {{kBpOrder, kEvent, 0, 28}, {kBpOrder, kEvent, 0, 29}}},
      {5408, "Payment received", {{kBpOrder, kEvent, 0, 30}, {kBpProcure, kEvent, 20, 31}}},
      {5409, "Credit OK?", {{kBpOrder, kDecision, 0, 32}, {kTdCredit, kDecision, 20, 4}}},
      {5410, "Delivery van", {{kBpOrder, kResource, 0, 33}}},
      // Data stores (the document references of the site).
      {5501, "VD Customer file", {{kBpOrder, kDataStore, 20, 34}, {kBpOrder, kDataStore, 20, 35},
                                  {kBpService, kDataStore, 20, 36}, {kTdCredit, kDataStore, 20, 5}}},
      {5502, "AR Invoice archive", {{kBpOrder, kDataStore, 20, 37}, {kTdInvoice, kDataStore, 20, 6}}},
      {5503, "QR Supplier rating", {{kBpProcure, kDataStore, 20, 38}}},
      {5504, "SN Shipping note", {{kBpOrder, kDataStore, 20, 39}}},
      {5505, "Price list 2026", {{kBpOrder, kDataStore, 20, 40}, {kBpProcure, kDataStore, 20, 41}}},
      // Data and classes.
      {5601, "Customer", {{kEr, kEntity, 0, 50}, {kDtCustomer, kEntity, 16, 1}, {kCl, kClass, 0, 60}}},
      {5602, "Order", {{kEr, kEntity, 0, 51}, {kCl, kClass, 0, 61}, {kPck, kClass, 20, 62}}},
      {5603, "Invoice", {{kEr, kEntity, 0, 52}, {kCl, kClass, 0, 63}}},
      {5604, "customer_no", {{kEr, kField, 0, 53}, {kDtCustomer, kField, 0, 2}, {kCl, kAttribute, 0, 64}}},
      {5605, "credit_limit", {{kDtCustomer, kField, 0, 3}, {kCl, kAttribute, 0, 65}, {kTdCredit, kField, 20, 7}}},
      {5606, "Amount", {{kDd, kDatatype, 0, 70}, {kEr, kDatatype, 20, 54}, {kDtCustomer, kDatatype, 20, 4}}},
      {5607, "Date", {{kDd, kDatatype, 0, 71}}},
      // A name with no occurrence at all.
      {5701, "Unused draft entry", {}},
  };
  return names;
}

// Parents precede their children (kBm before the processes, kEr before kDtCustomer, kOrg before
// kCmp), which the test checks after replay.
const std::vector<SampleDiagram>& Diagrams() {
  static const std::vector<SampleDiagram> diagrams = {
      {kBm, 20, 1, 5001, 0, 0, 5201, 5202, "Nordwind Trading - business model"},
      {kBpOrder, 14, 1, 5002, 5101, kBm, 5201, 5202, "From customer order to payment"},
      {kBpProcure, 14, 1, 5003, 5102, kBm, 5203, 5202, "Purchasing of goods and services"},
      {kBpService, 14, 1, 5004, 0, kBm, 5201, 0, "After-sales service"},
      {kTdCredit, 15, 1, 5005, 0, kBpOrder, 0, 0, "Task details: check credit limit"},
      {kTdInvoice, 15, 1, 5006, 0, kBpOrder, 0, 0, "Task details: create invoice"},
      {kTdApprove, 15, 1, 5007, 0, kBpProcure, 0, 0, "Task details: approve purchase order"},
      {kTdComplaint, 15, 1, 5008, 0, kBpService, 0, 0, "Task details: handle complaint"},
      {kOrg, 18, 1, 5009, 0, kBm, 5201, 5202, "Organisation chart 2026"},
      {kDd, 3, 1, 5010, 0, 0, 0, 0, "Datatypes of the sales area"},
      {kEr, 3, 2, 5011, 0, 0, 5203, 0, "Customers, orders and invoices"},
      {kDtCustomer, 4, 1, 5012, 0, kEr, 0, 0, "Table CUSTOMER"},
      {kCl, 22, 1, 5013, 0, 0, 0, 0, "Classes of the order domain"},
      {kPck, 22, 4, 5014, 0, 0, 0, 0, "Package view of sales"},
      {kCmp, 21, 1, 5015, 0, kOrg, 0, 0, "Competences of the sales staff"},
      {kGlo, 24, 1, 5016, 0, 0, 0, 0, "Terms used in sales"},
  };
  return diagrams;
}

// Sets fixed status values on every diagram; TitleISN is the name ISN plus 1000, so 5002 gives
// 6002.
std::string Diagram(const SampleDiagram& d) {
  dodozed::DiagramRecord r;
  r.ISN = d.isn;
  r.DiagramType = d.type;
  r.SubType = d.subtype;
  r.NameISN = d.name_isn;
  r.AltNameISN = d.alt_name_isn;
  r.OwnerISN = d.owner_isn;
  r.ManagerISN = d.manager_isn;
  r.Title = d.title;
  r.TitleISN = d.name_isn + 1000;
  r.StatusFlag = 1;
  r.CompFlag = d.isn == kPck ? 0 : 1;  // the package view is not complete (the Word export leaves it out)
  r.SpecStatus = 2;
  r.DesignStatus = 1;
  // Scans the whole table for the parent; if no entry matches, this loop leaves the parent name
  // and type fields unset.
  if (d.parent_isn != 0) {
    r.ParentISN = d.parent_isn;
    for (const SampleDiagram& p : Diagrams()) {
      if (p.isn == d.parent_isn) {
        r.ParentNameISN = p.name_isn;
        r.ParentType = p.type;
        r.ParentSubType = p.subtype;
      }
    }
  } else {
    r.ParentISN = 1;  // the host's root folder: no parent diagram
  }
  return dodozed::EncodeDiagramRecord(r);
}

}  // namespace

std::string SampleCapture() {
  std::string c;
  // The payload defaults to empty for messages that carry no body.
  auto msg = [&c](uint32_t code, const std::string& payload = std::string()) {
    AppendCaptureMessage(&c, code, payload);
  };
  msg(dodozed::kMsgReset);
  msg(dodozed::kMsgModelStart);
  // Counts every table entry, including the name with no occurrences.
  msg(dodozed::kMsgNamesStart, dodozed::EncodeNamesHeader(static_cast<int32_t>(Names().size())));
  // A host sends its names sorted by name, without regard to letter case (the dictionary pages
  // group them by their first letter as they arrive).
  std::vector<const SampleName*> sorted;
  for (const SampleName& n : Names()) sorted.push_back(&n);
  // CompareText orders names first, and ties fall back to byte order, so the result is a total
  // order and the same on every run.
  std::stable_sort(sorted.begin(), sorted.end(), [](const SampleName* a, const SampleName* b) {
    int c = talvo::CompareText(a->text, b->text);
    return c != 0 ? c < 0 : std::string(a->text) < b->text;
  });
  for (const SampleName* name : sorted) {
    const SampleName& n = *name;
    msg(dodozed::kMsgNamesRow, dodozed::EncodeNameRecord({n.isn, n.text}));
    for (const Occurrence& o : n.occurrences) {
      dodozed::DefRefRecord r;
      r.diagr_isn = o.diagram;
      r.group = o.group;
      r.defref_class = o.cls;
      // Class 0..15 gives a definition (1, with parent_id 0); class 16 and above gives a reference
      // (2, with parent_id 1), as for class 20.
      r.def_or_ref = o.cls <= 15 ? 1 : 2;
      r.symbol_id = o.symbol;
      r.parent_id = o.cls <= 15 ? 0 : 1;
      // Derived fields keep records distinct: symbol 34 gives def_id 134 and attrs[0] 340.
      r.def_id = static_cast<uint16_t>(o.symbol + 100);
      r.attrs[0] = o.symbol * 10;
      r.attrs[1] = 1;
      msg(dodozed::kMsgDefRefRow, dodozed::EncodeDefRefRecord(r));
    }
  }
  msg(dodozed::kMsgNamesEnd);
  msg(dodozed::kMsgModelHeader,
      dodozed::EncodeModelHeader({"C:\\TALVO\\Models\\Nordwind", "Nordwind Trading",
                                  "C:\\TALVO\\Models\\Nordwind\\HTML", "C:\\TALVO\\Models\\Nordwind\\WMF"}));
  for (const SampleDiagram& d : Diagrams()) msg(dodozed::kMsgModelRow, Diagram(d));
  // Presentation rows go through Diagram too; with parent 0 they get the root folder ISN 1.
  msg(dodozed::kMsgPresentationRow, Diagram({kPres1, 22, 5, 5017, 0, 0, 5201, 0, "Management overview"}));
  msg(dodozed::kMsgPresentationRow, Diagram({kPres2, 22, 5, 5018, 0, 0, 5202, 0, "Project kick-off"}));

  // Apart from RecordKind, the record keeps DiagramRecord's default values.
  dodozed::DiagramRecord text_block;
  text_block.RecordKind = 500;
  msg(dodozed::kMsgTextBlockStart, dodozed::EncodeDiagramRecord(text_block));
  const char* const lines[] = {
      "Nordwind Trading sells kitchen equipment to retailers in northern Europe.",
      "This model describes the sales and distribution area as of spring 2026:",
      "- order to cash, from the customer's order to the payment,",
      "- procure to pay, the purchasing of goods and services,",
      "- the after-sales customer service.",
      "",
      "Owner of the model: Anna Berger (Sales).",
  };
  // Seven lines, including the empty one, each sent as its own message; the test expects a
  // description of this size.
  for (const char* line : lines) msg(dodozed::kMsgTextLine, dodozed::EncodeTextLine(line));
  msg(dodozed::kMsgTextBlockEnd);
  msg(dodozed::kMsgPbObject, dodozed::EncodePbObject(4660));
  // Model end comes last; the test expects the form to report the model as received only after the
  // whole stream.
  msg(dodozed::kMsgModelEnd);
  return c;
}

}  // namespace capgen
