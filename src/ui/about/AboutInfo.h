#pragma once

#include <QString>

// The author's details that the about dialog shows and opens.
namespace kumoroku::about {

inline const QString authorName = QStringLiteral("空野 青葉");
inline const QString noticeLine = QStringLiteral("Copyright (C) 2000 Aoba Sorano");
inline const QString homePageUrl = QStringLiteral("http://www.kumoroku.example/");
inline const QString mailAddress = QStringLiteral("aoba@kumoroku.example");
inline const QString downloadUrl = QStringLiteral("http://www.kumoroku.example/data/");

} // namespace kumoroku::about
