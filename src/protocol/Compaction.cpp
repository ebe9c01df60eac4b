#include "protocol/Compaction.h"

#include <cctype>

#include "config/Tables.h"

namespace zuvo {

// A place is empty when its ID starts with no hex digit or only zero digits;
// unlike a numeric parse this cannot wrap a long ID around to zero.
bool IsEmptyPlaceId(const std::string& id)
{
    for (char c : id) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return true;
        if (c != '0')
            return false;
    }
    return true;
}

void CompactDeviceTable(CellTable& devices)
{
    for (int row = 0; row < devices.RowCount();) {
        if (IsEmptyPlaceId(devices.GetCellText(row, devcol::Id)))
            devices.DeleteRow(row);
        else
            ++row;
    }
    while (devices.RowCount() < kDeviceRows) {
        const int row = devices.InsertRow(devices.RowCount(), "000");
        if (row < 0)
            break;
        devices.SetCellText(row, devcol::Id, kEmptyId);
        for (int column = devcol::Active; column < devcol::Count; ++column)
            devices.SetCellText(row, column, "0");
    }
    for (int row = 0; row < devices.RowCount(); ++row)
        devices.SetCellText(row, devcol::Place, PlaceText(row + 1));
}

}  // namespace zuvo
