#!/usr/bin/env python3
"""Writes the sample package tree as EIF files and its manifest (tree.txt).

The sample is a small order-and-billing model that uses every object kind the export writes.
Run from this folder; clpetal-gen then turns tree.txt into the call capture sample.cap.
"""
FS, GS, RS = "\x1c", "\x1d", "\x1e"


def eif(header, objects):
    out = FS + "\r\n"
    for k, v in header:
        out += "%s=%s%s\r\n" % (k, v.replace("\n", "\r\n"), GS)
    out += FS + "\r\n" + RS
    for n, obj in enumerate(objects, 1):
        out += "\r\nRECORD_ID=%d%s\r\n" % (n, GS)
        for k, v in obj:
            out += "%s=%s%s\r\n" % (k, str(v).replace("\n", "\r\n"), GS)
        out += RS
    return out + RS


def hdr(name, kind="CL", layout=1):
    sub = "CLASSES" if kind == "CL" else "PACKAGES"
    return [("NAME", name), ("TYPE", kind), ("SUBTYPE", sub), ("DGR_ZOOM", "100"),
            ("DGR_LAYOUT", str(layout)), ("DGR_UPDTIME", "1700000000")]


def box(kind, sid, name, x, y, w=120, h=60, **extra):
    o = [("TYPE", kind), ("SYMBOLID", sid)]
    if name is not None:
        o.append(("NAME", name))
    o += [("X_POS", x), ("Y_POS", y), ("WIDTH", w), ("HEIGHT", h),
          ("LINE_COLOUR", 0), ("BKG_COLOUR", 16777215)]
    o += list(extra.items())
    return o


def cls(sid, name, pkg, x, y, **extra):
    return box("CLASS", sid, name, x, y, PACKAGE=pkg, **extra)


def line(kind, sid, a, b, coords, **extra):
    o = [("TYPE", kind)]
    if sid is not None:
        o.append(("SYMBOLID", sid))
    o += [("FROM_BOX_ID", a), ("DESTINATION_BOX_ID", b), ("CORNER_COORD", coords),
          ("LINE_COLOUR", 255)]
    return o + list(extra.items())


def cla(names):
    return [[("OBJECT", "CLASS"), ("NAME", n)] for n in names]


font = [("TYPE", "FONT"), ("FONT_NR", 1), ("HEIGHT", -11), ("WEIGHT", 400),
        ("FACENAME", "Arial")]

files = []


def add(level, kind, name, text):
    files.append((level, kind, name))
    with open(name, "w", newline="") as f:
        f.write(text)


# Root package "Model": its package diagram.
add(0, 4, "model.eif", eif(hdr("Model", "PK"), [
    box("PACKAGE", 1, "Sales", 40, 40, DESCRIPTION="Customers, orders\nand products."),
    box("PACKAGE", 2, "Billing", 300, 40, STEREOTYPE="<<subsystem>>"),
    box("NOTE", 3, None, 40, 200, 160, 50, TEXT="Sales depends on\nBilling only."),
    line("ANCHORLINE", 4, 3, 1, "120,200,100,100", TEXT="see"),
    line("DEPENDENCY", 5, 1, 2, "160,70,300,70", TEXT3="Orders are billed."),
    line("SLOPE_ANCHORLINE", 6, 3, 5, "120,200,230,70"),
    [("TYPE", "FREECOMMENT"), ("SYMBOLID", 7), ("TEXT", "Sample model\nfor the export"),
     ("X_POS", 300), ("Y_POS", 200), ("WIDTH", 150)],
    font,
]))
add(0, 8, "model-cla.eif", eif(hdr("Model", "CLA"), cla(["Entity"])))

# Package Sales with its child package Orders.
add(1, 4, "sales.eif", eif(hdr("Sales", "PK", 2), [
    box("PACKAGE", 1, "Orders", 40, 40),
    box("PACKAGE", 2, "Billing", 300, 40),
    line("DEPENDENCY", 3, 1, 2, "160,70,300,70"),
]))
add(1, 8, "sales-cla.eif", eif(hdr("Sales", "CLA"),
                               cla(["Customer", "Order", "OrderLine", "Product"])))
add(2, 4, "orders.eif", eif(hdr("Orders", "PK"), [
    box("NOTE", 1, None, 40, 40, 150, 40, TEXT="Shipping lives here."),
]))
add(2, 8, "orders-cla.eif", eif(hdr("Orders", "CLA"), cla(["Shipment"])))
add(3, 1, "orders-classes.eif", eif(hdr("Shipping", "CL", 3), [
    cls(1, "Shipment", "Orders", 40, 40, STEREOTYPE="<<entity>>",
        ATTRIBUTES="+trackingNo : string {columntype = VARCHAR, length = 40}\n"
                   "-shippedAt : date",
        OPERATIONS="+ship(in carrier : string) : bool\n#<<query>> isLate() : bool"),
    # Order is drawn here first, so this box defines the class; later boxes refer to it.
    cls(2, "Order", "Sales", 300, 40, STEREOTYPE="<<entity>>",
        OPERATIONS="+get(in key : string = none, out value) : bool\n"
                   "-total() : money {abstract}\n"
                   "+cancel(reason : string,)",
        ATTRIBUTES="+number : int\n-status : string = 'new'"),
    line("ASSOCIATION", 3, 1, 2, "160,70,230,70,300,70", TEXT="shipment", TEXT1="order",
         TEXT4="*", TEXT5="1", TEXT_X_POS=170, TEXT_Y_POS=50, TEXT_WIDTH=60),
]))
add(2, 1, "sales-classes.eif", eif(hdr("Sales Classes"), [
    cls(1, "Customer", "Sales", 40, 40, DESCRIPTION="A buyer.",
        ANNOTATION="{persistence = persistent}",
        ATTRIBUTES="-id : int = 0 {primarykey, columntype = INTEGER}\n"
                   "+name : string {length = 12.7, nullsok = false}\n"
                   "#<<derived>> rating : int = 3"),
    cls(2, "Order", "Sales", 300, 40, STEREOTYPE="<<entity>>"),
    cls(3, "OrderLine", "Sales", 300, 200),
    cls(4, "Product", "Sales", 40, 200, ATTRIBUTES="+code : string\nbroken } entry"),
    line("ASSOCIATION", 5, 1, 2, "160,70,300,70", NAME="places", STEREOTYPE="<<owns>>",
         ANNOTATION="{ordered}", TEXT="buyer", TEXT1="orders", TEXT2="{is_navigable = false}",
         TEXT3="{unique}", TEXT4="1", TEXT5="0..1", TEXT9="number : int", TEXT10="key",
         TEXT6_X_POS=200, TEXT6_Y_POS=50, TEXT6_WIDTH=80, TEXT_X_POS=170, TEXT_Y_POS=80,
         TEXT2_WIDTH=50, TEXT1_X_POS=250, TEXT1_Y_POS=80, TEXT1_WIDTH=50,
         TEXT4_X_POS=165, TEXT4_Y_POS=55, TEXT9_WIDTH=20, TEXT10_X_POS=280, TEXT10_Y_POS=55),
    line("AGGREG_ROOT", 6, 2, 100, "360,100,360,150", TEXT3="An order holds lines."),
    line("BRANCH", 7, 100, 3, "360,150,360,200", TEXT5="1..*", TEXT5_X_POS=370,
         TEXT5_Y_POS=180, TEXT5_WIDTH=30),
    line("DEPENDENCY", 8, 3, 4, "300,230,160,230", TEXT1="<<refers>>", TEXT2="by code",
         TEXT3="Lines name their product.", TEXT_X_POS=200, TEXT_Y_POS=235, TEXT_WIDTH=60),
    box("NOTE", 9, None, 40, 320, 200, 40, TEXT="Orders are never deleted."),
    line("ANCHORLINE", 10, 9, 2, "140,320,360,100"),
    line("SLOPE_ANCHORLINE", 11, 9, 5, "140,320,230,70"),
    line("SLOPE_ANCHORLINE", 12, 4, 5, "100,200,230,70"),
    [("TYPE", "FREECOMMENT"), ("SYMBOLID", 13), ("TEXT", "Sales classes"), ("X_POS", 400),
     ("Y_POS", 300), ("WIDTH", 100)],
]))
add(2, 1, "sales-details.eif", eif(hdr("Sales Details"), [
    cls(1, "Order", "Sales", 40, 40),
    cls(2, "Customer", "Sales", 300, 40),
    line("DEPENDENCY", 3, 1, 2, "160,70,300,70"),
]))

# Package Billing: a generalisation tree and an aggregation.
add(1, 4, "billing.eif", eif(hdr("Billing", "PK"), [
    box("PACKAGE", 1, "Sales", 40, 40),
    box("PACKAGE", 2, "Billing", 300, 40),
    line("DEPENDENCY", 3, 2, 1, "300,70,160,70", TEXT3="Invoices point at orders."),
]))
add(1, 8, "billing-cla.eif", eif(hdr("Billing", "CLA"),
                                 cla(["Invoice", "Payment", "CardPayment", "CashPayment"])))
add(2, 1, "billing-classes.eif", eif(hdr("Billing Classes", "CL", 2), [
    cls(1, "Invoice", "Billing", 40, 40, OPERATIONS="+pay(amount : money = 0)"),
    cls(2, "Payment", "Billing", 300, 40, STEREOTYPE="<<abstract>>"),
    cls(3, "CardPayment", "Billing", 240, 200),
    cls(4, "CashPayment", "Billing", 400, 200),
    cls(5, "Order", "Sales", 40, 200),
    line("ASSOCIATION", 6, 1, 2, "160,70,300,70", TEXT4="1", TEXT5="*"),
    line("GENER_ROOT", 7, 2, 200, "360,100,360,150", TEXT3="Ways to pay."),
    line("BRANCH", 8, 200, 3, "360,150,300,200", TEXT3="By card."),
    line("BRANCH", 9, 200, 4, "360,150,460,200"),
    line("DEPENDENCY", 10, 1, 5, "100,100,100,200", TEXT1="<<bills>>"),
    line("SLOPE_ANCHORLINE", 11, 5, 6, "160,230,230,70"),
    box("NOTE", 12, None, 500, 40, 120, 40, TEXT="Card or cash."),
    line("SLOPE_ANCHORLINE", 13, 12, 8, "500,60,330,175"),
    line("ANCHORLINE", 14, 12, 2, "500,60,420,60", TEXT="kinds"),
]))

# The root package's own class diagram: the common base class.
add(1, 1, "overview.eif", eif(hdr("Overview"), [
    cls(1, "Entity", "Model", 200, 40, STEREOTYPE="<<root>>"),
    cls(2, "Customer", "Sales", 40, 200),
    cls(3, "Invoice", "Billing", 300, 200),
    line("GENER_ROOT", 4, 1, 300, "260,100,260,150"),
    line("BRANCH", 5, 300, 2, "260,150,100,200"),
    line("BRANCH", 6, 300, 3, "260,150,360,200"),
    cls(7, None, "Model", 500, 40),
]))

with open("tree.txt", "w") as f:
    f.write("# The sample's cl2ptl calls: the output path, then one record per line as\n"
            "# LEVEL KIND FILE (a header of that level and record kind, then the file's text).\n"
            "# Level 10 stands for the host's own numbering; the export counts from the first.\n")
    f.write("path sample.ptl\n")
    for level, kind, name in files:
        f.write("%d %d %s\n" % (level + 10, kind, name))
        if name == "model-cla.eif":
            f.write("11 2 orders.eif\n")  # a record kind the export does not store
    f.write("run\n")
