#include "ui/main/ResultListFile.h"

#include <QSaveFile>

namespace kumoroku {

std::optional<SaveFailure> writeResultFile(const QString& path, std::string_view bytes)
{
    QSaveFile file(path);
    // Unbuffered, so that a write the file system cuts short (a full disk)
    // shows in write()'s count: through the buffer, commit() let a cut-off
    // file replace the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return SaveFailure {
            QStringLiteral(
                "ファイルを作成できません(フォルダがないか、書き込みが許可されていません)。"),
            file.errorString()
        };
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size || file.error() != QFileDevice::NoError
        || !file.commit()) {
        // The new file is removed here or by commit(); the old one was never opened.
        const bool notRenamed = file.error() == QFileDevice::RenameError;
        return SaveFailure { notRenamed
                ? QStringLiteral("保存先のファイルを置き換えられません。")
                : QStringLiteral("ファイルに書き込めません(ディスクの空き不足?)。"),
            file.errorString() };
    }
    return std::nullopt;
}

} // namespace kumoroku
