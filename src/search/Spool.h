#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kumoroku {

// Bytes kept in order: in memory up to memoryBytes, the earlier ones beyond
// that in an unlinked file in folder that no other process can open. Without
// a file (no folder, or none can be made or written) they stay in memory.
class Spool final
{
public:
    Spool(std::string folder, std::size_t memoryBytes);
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    // Whole units (rows, batches of rows): the file only ever ends with one.
    void append(std::string_view bytes);
    bool empty() const { return m_spooledBytes == 0 && m_pending.empty(); }
    // True once bytes have gone to the file.
    bool spooled() const { return m_spooledBytes > 0; }

    // Hands everything over in order, in pieces, until sink returns false,
    // and empties the spool; false when the file could not be read back (sink
    // then got only what came before).
    bool readBack(const std::function<bool(std::string_view)>& sink);

private:
    void moveToFile();

    std::string m_folder;
    std::size_t m_memoryBytes;
    std::string m_pending; // after what the file holds
    int m_file = -1;
    bool m_fileFailed = false;
    std::size_t m_spooledBytes = 0;
};

} // namespace kumoroku
