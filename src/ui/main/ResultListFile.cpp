#include "ui/main/ResultListFile.h"

#include <QSaveFile>

namespace kumoroku {

std::optional<SaveFailure> writeResultFile(const QString& path, std::string_view bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return SaveFailure {
            QStringLiteral(
                "ファイルを作成できません(フォルダがないか、書き込みが許可されていません)。"),
            file.errorString()
        };
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size || !file.commit()) {
        // commit() removes the new file; the old one was never opened.
        const bool notRenamed = file.error() == QFileDevice::RenameError;
        return SaveFailure { notRenamed
                ? QStringLiteral("保存先のファイルを置き換えられません。")
                : QStringLiteral("ファイルに書き込めません(ディスクの空き不足?)。"),
            file.errorString() };
    }
    return std::nullopt;
}

} // namespace kumoroku
