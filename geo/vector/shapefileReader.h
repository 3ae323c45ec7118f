#pragma once
// Contour lines from a shapefile: the geometry from the .shp/.shx pair and, unless the
// heights are the points' own z, one height per shape from a numeric field of the
// attribute table (.dbf). Also the field list for the field chooser.
//
// Every routine takes the path of the shapefile without its extension. A file that
// cannot be opened throws std::system_error naming it; a file that is damaged (a header
// that is not a shapefile's or that declares more shapes or records than the file holds,
// checked before any memory is taken for them) or a shape that cannot be read throws
// ShapefileError naming the file or the shape; a numeric field value that is not a number
// throws ConvertError naming the text. The messages are ours: shapelib prints nothing.

#include <string>
#include <vector>

#include "baseTypes.h"
#include "errors.h"
#include "messages.h"
#include "numberText.h"

namespace geo {

// An attribute table read record by record: field names, types and values.
class AttributeTable {
public:
    // Opens path (with its .dbf extension); std::system_error when it cannot be opened,
    // ShapefileError when its header is damaged or declares more records than it holds.
    explicit AttributeTable(const std::string& path);
    ~AttributeTable();
    AttributeTable(const AttributeTable&) = delete;
    AttributeTable& operator=(const AttributeTable&) = delete;

    int fieldCount() const;
    int recordCount() const;
    std::string fieldName(int field) const;
    // Integer or real-number field (shapelib's FTInteger or FTDouble).
    bool isNumericField(int field) const;
    // The field's index by name (letter case ignored), or -1.
    int fieldIndex(const std::string& name) const;
    // The value as text: numbers in the given format, other fields trimmed; empty for an
    // empty value. Never fails on content.
    std::string text(int record, int field, NumberFormat format) const;
    // The value as a number: NaN for an empty value; ConvertError naming the text, the
    // record and the field when the text is not a number.
    double number(int record, int field) const;

private:
    void check(int record, int field) const;
    void* handle_ = nullptr;
    std::string path_;
};

struct ShapefileReader {
    // The checks readContours makes of the .shp and .shx before it reads them: the .shp is
    // named first when it is missing, then its index.
    static void checkShapefile(const std::string& filename);
    // One line per field, in table order: the name, three spaces and the non-empty values
    // of the first 21 records (numbers in the given format) separated by commas, followed
    // by "..." when there were any.
    static std::vector<std::string> fieldSummaries(const std::string& filename, NumberFormat format);
    // Numbers of the integer and real-number fields, ascending.
    static std::vector<int> numericFieldIndices(const std::string& filename);
    // The values of one field, one per record (see AttributeTable::number).
    static std::vector<double> fieldValues(const std::string& filename, int fieldNumber);
    // One contour per shape, in file order, every vertex of every part in order. Heights
    // are the first vertex's z (getZFromPoints), else the field's value of the shape's
    // record (fieldNumber ignored with getZFromPoints). With getZFromPoints the message
    // kMsgShapefileZDiffers is shown at most once, at the first vertex whose z differs
    // from its shape's.
    // Shapes without vertices, shapes past the last record of the table, and shapes whose
    // height field is empty or null are skipped and counted in one message.
    static ContourList readContours(const std::string& filename, int fieldNumber, bool getZFromPoints,
                                    Messages& messages);
};

}  // namespace geo
