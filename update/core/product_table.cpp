/*
 * Holds a fixed table of products and finds a row by its key.
 */
#include "update/core/product_table.h"

#include <array>

namespace update {

namespace {

// Keys differ from row to row; in some rows the installer's file name differs from the key, so the
// name cannot be built from it.
constexpr std::array<ProductRow, 7> kProductTable = {{
    {u"DraftixDraw", u"DraftixDraw.exe", u"\\UDX_DRAW.xml", u"DraftixDraw升级程序", u"7",
     u"https://www.draftix.example/products/draw/"},
    {u"DraftixHome", u"DraftixHome.exe", u"\\UDX_HOME.xml", u"DraftixHome升级程序", u"8",
     u"https://www.draftix.example/products/home/"},
    {u"DraftixGarden", u"DraftixGarden.exe", u"\\UDX_GARDEN.xml", u"DraftixGarden升级程序", u"10",
     u"https://www.draftix.example/products/garden/"},
    {u"DraftixWire", u"DraftixWire.exe", u"\\UDX_WIRE.xml", u"DraftixWire升级程序", u"9",
     u"https://www.draftix.example/products/wire/"},
    {u"DraftixView", u"DraftixViewer.exe", u"\\UDX_VIEW.xml", u"DraftixView升级程序", u"1",
     u"https://www.draftix.example/products/viewer/"},
    {u"Sketchbolt", u"SketchboltDraw.exe", u"\\UDX_BOLT.xml", u"Sketchbolt升级程序", u"11",
     u"https://www.draftix.example/products/sketchbolt/"},
    {u"Rapidraft", u"RapidraftSetup.exe", u"\\UDX_RAPID.xml", u"Rapidraft升级程序", u"12",
     u"https://www.draftix.example/products/rapidraft/"},
}};

}  // namespace

// A linear scan; the returned pointer refers to static data and stays valid for the program's
// whole run.
const ProductRow* FindProduct(std::u16string_view key) {
  for (const ProductRow& row : kProductTable) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

}  // namespace update
