// The shapefile reader of a build made without shapelib (the Windows build): every entry
// refuses with the message that names the build which reads shapefiles, before any file
// is touched. The xyz import does not come here.
#include "shapefileReader.h"

#include "buildFormats.h"

namespace geo {

namespace {
[[noreturn]] void refuse(const std::string& path) { throw Refusal(msgNeedsShapelib("Reading the shapefile " + path)); }
}  // namespace

AttributeTable::AttributeTable(const std::string& path) : path_(path) { refuse(path); }
AttributeTable::~AttributeTable() = default;
int AttributeTable::fieldCount() const { return 0; }
int AttributeTable::recordCount() const { return 0; }
std::string AttributeTable::fieldName(int) const { return {}; }
bool AttributeTable::isNumericField(int) const { return false; }
int AttributeTable::fieldIndex(const std::string&) const { return -1; }
std::string AttributeTable::text(int, int, NumberFormat) const { return {}; }
double AttributeTable::number(int, int) const { return 0; }
void AttributeTable::check(int, int) const {}

void ShapefileReader::checkShapefile(const std::string& filename) { refuse(filename + ".shp"); }
std::vector<std::string> ShapefileReader::fieldSummaries(const std::string& filename, NumberFormat) {
    refuse(filename + ".shp");
}
std::vector<int> ShapefileReader::numericFieldIndices(const std::string& filename) { refuse(filename + ".shp"); }
std::vector<double> ShapefileReader::fieldValues(const std::string& filename, int) { refuse(filename + ".shp"); }
ContourList ShapefileReader::readContours(const std::string& filename, int, bool, Messages&) {
    refuse(filename + ".shp");
}

}  // namespace geo
