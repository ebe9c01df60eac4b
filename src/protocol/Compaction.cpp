#include "protocol/Compaction.h"

#include <cctype>
#include <vector>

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

std::vector<int> CompactDeviceTable(CellTable& devices)
{
    std::vector<int> moved;
    int next = 0;  // where the next kept row now stands
    for (int old = 0, rows = devices.RowCount(); old < rows; ++old) {
        if (IsEmptyPlaceId(devices.GetCellText(next, devcol::Id))) {
            devices.DeleteRow(next);
            moved.push_back(-1);
        } else {
            moved.push_back(next++);
        }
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
    return moved;
}

}  // namespace zuvo
