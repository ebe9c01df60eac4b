#include "ui/WindowFont.h"

#include <QFontDatabase>

namespace zuvo::ui {

QStringList WindowFamilies()
{
    static const QStringList families = [] {
        const QStringList wanted{QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")};
        // The installed names, not hasFamily: that resolves aliases through
        // fontconfig, as dear as the stand-ins themselves.
        const QStringList all = QFontDatabase::families();
        QStringList installed;
        for (const QString& family : wanted)
            if (all.contains(family, Qt::CaseInsensitive))
                installed << family;
        // With neither, the request stays as it was and the system's default stands in.
        return installed.isEmpty() ? wanted : installed;
    }();
    return families;
}

}  // namespace zuvo::ui
