// The ID-number name database of the Israeli fixer: CSV import, the sorted binary file and its lookup.
#include "correction/Quindle_IDNumberDBAccess.h"

#include "Trace.h"
#include "correction/CScramble.h"
#include "correction/IsraeliDataFiles.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t kPairsPerBlock = 1024;

// Leading decimal digits as an unsigned number, saturated at UINT32_MAX; false when there were none.
uint32_t leadingNumber(const CString& s, int from, int to, bool* overflow) {
    uint64_t value = 0;
    for (int i = from; i < to && s[i] >= L'0' && s[i] <= L'9'; ++i) {
        value = value * 10 + static_cast<uint64_t>(s[i] - L'0');
        if (value > 0xFFFFFFFFull) {
            value = 0xFFFFFFFFull;
            if (overflow)
                *overflow = true;
        }
    }
    return static_cast<uint32_t>(value);
}

bool readScrambled(void* data, size_t bytes, FILE* f) {
    CScramble scramble;
    return scramble.Read(data, bytes, 1, f) == 1;
}

// An empty piece (the pair table of an empty database) writes nothing and needs no buffer.
bool writeAll(const void* data, size_t bytes, FILE* f) {
    return bytes == 0 || std::fwrite(data, 1, bytes, f) == bytes;
}

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t u32(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

long long fileLength(FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0)
        return -1;
    const long long length = ftello(f);
    std::fseek(f, 0, SEEK_SET);
    return length;
}

} // namespace

bool ParseIsraeliIdNumber(const CString& text, int32_t& id) {
    bool overflow = false;
    const uint32_t value = leadingNumber(text, 0, text.GetLength(), &overflow);
    if (overflow || value > 0x7FFFFFFFu) {
        id = 0;
        return false;
    }
    id = static_cast<int32_t>(value);
    return true;
}

bool ParseIDCsvLine(const CString& line, IDRecord& record) {
    record = IDRecord();
    // The four fields; one whose closing comma is missing is empty, and so are those after it.
    CString fields[4];
    int start = 0;
    for (int f = 0; f < 3; ++f) {
        const int comma = line.Find(L',', start);
        if (comma < 0) {
            start = -1;
            break;
        }
        fields[f] = line.Mid(start, comma - start);
        start = comma + 1;
    }
    if (start >= 0)
        fields[3] = line.Mid(start);
    if (!ParseIsraeliIdNumber(fields[0], record.id))
        return false;
    record.name1 = fields[1];
    record.name2 = fields[2];
    // Day, month and year with '/' between; where a '/' is missing the part that would end there is 0
    // and the text moves on to the next part.
    const CString& date = fields[3];
    uint32_t parts[3] = {0, 0, 0};
    int slashes[2];
    int found = 0;
    for (int i = 0; i < date.GetLength() && found < 2; ++i)
        if (date[i] == L'/')
            slashes[found++] = i;
    const int firstPart = 2 - found;
    int from = 0;
    for (int p = firstPart; p < 3; ++p) {
        const int to = p < 2 ? slashes[p - firstPart] : date.GetLength();
        parts[p] = leadingNumber(date, from, to, nullptr);
        from = to + 1;
    }
    record.day = static_cast<uint16_t>(parts[0]);
    record.month = static_cast<uint16_t>(parts[1]);
    record.year = static_cast<uint16_t>(parts[2]);
    return true;
}

void ParseIDCsvBlocks(const std::vector<std::vector<uint8_t>>& blocks, std::vector<IDRecord>& records) {
    Utf16LineDecoder decoder;
    std::vector<CString> lines;
    for (const auto& block : blocks)
        decoder.addBlock(block.data(), block.size(), lines);
    for (size_t i = 1; i < lines.size(); ++i) {
        IDRecord record;
        if (ParseIDCsvLine(lines[i], record))
            records.push_back(record);
    }
}

Quindle_IDNumberDBAccess::Quindle_IDNumberDBAccess() : m_alphabet(kIsraeliNameAlphabet) {
    const CString folder = IsraeliDataFolder();
    if (!folder.IsEmpty()) {
        m_databasePath = folder + L"libdr6.lib";
        m_tempPath = folder + L"tempFile";
    }
    if (LoadCSVFile()) {
        CheckCSVFile();
        WriteSBFFile();
        ScrambleSBFFile();
    }
    m_loaded = LoadFormatIndexTable();
}

bool Quindle_IDNumberDBAccess::LoadCSVFile() {
    const CString path = ReadIsraeliSetting(L"IDDBName");
    if (path.IsEmpty())
        return false;
    Trace(L"Loading 'CSV' file: %s\n", path.GetString());
    FILE* f = OpenIsraeliFile(path, "rb");
    if (!f)
        return false;
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<uint8_t> block(1024);
    size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), f)) > 0)
        blocks.emplace_back(block.begin(), block.begin() + static_cast<long>(got));
    std::fclose(f);
    ParseIDCsvBlocks(blocks, m_records);
    return true;
}

void Quindle_IDNumberDBAccess::CheckCSVFile() {
    std::sort(m_records.begin(), m_records.end(),
              [](const IDRecord& a, const IDRecord& b) { return a.id > b.id; });
    int errors = 0;
    std::vector<IDRecord> kept;
    kept.reserve(m_records.size());
    for (IDRecord& r : m_records) {
        const int bad = !IsInAlphabet(r.name1) + !IsInAlphabet(r.name2);
        errors += bad;
        if (bad == 0)
            kept.push_back(std::move(r));
    }
    m_records.swap(kept);
    Trace("Quindle_IDNumberDBAccess CheckCSVFile NameErrorCnt:%d \n", errors);
}

bool Quindle_IDNumberDBAccess::WriteSBFFile() {
    FILE* temp = OpenIsraeliFile(m_tempPath, "wb");
    if (!temp)
        return false;
    const uint32_t n = static_cast<uint32_t>(m_records.size());
    std::vector<uint8_t> pairs;
    pairs.reserve(size_t(n) * 8);
    std::vector<uint32_t> firstIds;
    uint32_t offset = 0;
    bool ok = true;
    // The records are held by descending ID: taken from the last, they are written ascending.
    for (uint32_t k = 0; k < n; ++k) {
        const IDRecord& r = m_records.back();
        std::vector<uint8_t> bytes = EncodeName(r.name1);
        const std::vector<uint8_t> second = EncodeName(r.name2);
        bytes.insert(bytes.end(), second.begin(), second.end());
        bytes.push_back(static_cast<uint8_t>(r.year));
        bytes.push_back(static_cast<uint8_t>(r.year >> 8));
        bytes.push_back(static_cast<uint8_t>(r.day));
        bytes.push_back(static_cast<uint8_t>(r.month));
        ok = ok && writeAll(bytes.data(), bytes.size(), temp);
        if (k % kPairsPerBlock == 0)
            firstIds.push_back(static_cast<uint32_t>(r.id));
        putU32(pairs, static_cast<uint32_t>(r.id));
        putU32(pairs, offset);
        offset += static_cast<uint32_t>(bytes.size());
        m_records.pop_back();
    }
    std::fclose(temp);
    if (!ok)
        return false;

    Trace(L"Writing 'SBF' file: %s\n", m_databasePath.GetString());
    FILE* out = OpenIsraeliFile(m_databasePath, "wb");
    if (!out)
        return false;
    std::vector<uint8_t> head;
    putU32(head, n * 8);
    putU32(head, static_cast<uint32_t>(firstIds.size()));
    for (uint32_t id : firstIds)
        putU32(head, id);
    ok = writeAll(head.data(), head.size(), out) && writeAll(pairs.data(), pairs.size(), out);
    FILE* in = OpenIsraeliFile(m_tempPath, "rb");
    if (in) {
        uint8_t block[1024];
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, in)) > 0)
            ok = ok && writeAll(block, got, out);
        std::fclose(in);
    } else {
        ok = false;
    }
    ok = std::fclose(out) == 0 && ok;
    DeleteIsraeliFile(m_tempPath);
    return ok;
}

bool Quindle_IDNumberDBAccess::ScrambleSBFFile() {
    Trace(L"Loading 'SBF' file: %s\n", m_databasePath.GetString());
    FILE* in = OpenIsraeliFile(m_databasePath, "rb");
    if (!in) {
        Trace(L"Failed to open:%s\n", m_databasePath.GetString());
        return false;
    }
    FILE* out = OpenIsraeliFile(m_tempPath, "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    bool ok = true;
    int c;
    while ((c = std::fgetc(in)) != EOF) {
        const uint8_t b = static_cast<uint8_t>(c);
        CScramble scramble;
        ok = ok && scramble.Write(&b, 1, 1, out) == 1;
    }
    std::fclose(in);
    ok = std::fclose(out) == 0 && ok;
    // The scrambled copy replaces the database in one rename: when it was not written whole or the
    // rename fails, the database stays as it was.
    if (!ok || !RenameIsraeliFile(m_tempPath, m_databasePath)) {
        DeleteIsraeliFile(m_tempPath);
        return false;
    }
    return true;
}

bool Quindle_IDNumberDBAccess::LoadFormatIndexTable() {
    m_tableBytes = 0;
    m_blockCount = 0;
    m_firstIds.reset();
    Trace(L"Loading 'VORNFormatIndexTable' file: %s\n", m_databasePath.GetString());
    FILE* f = OpenIsraeliFile(m_databasePath, "rb");
    if (!f) {
        Trace(L"Failed to open:%s\n", m_databasePath.GetString());
        return false;
    }
    const long long length = fileLength(f);
    uint8_t head[8];
    bool ok = length >= 8 && readScrambled(head, 8, f);
    const uint32_t t = ok ? u32(head) : 0, b = ok ? u32(head + 4) : 0;
    // The counts must describe the file that is there before anything is allocated for them: a whole
    // number of pairs, exactly the blocks those pairs fill, and header and table within the file.
    const uint64_t pairCount = t / 8;
    ok = ok && t % 8 == 0 && b == (pairCount + kPairsPerBlock - 1) / kPairsPerBlock &&
         8 + 4ull * b + t <= static_cast<unsigned long long>(length);
    std::unique_ptr<uint32_t[]> first;
    if (ok && b > 0) {
        first.reset(new uint32_t[b]);
        for (uint32_t k = 0; k < b && ok; ++k) {
            uint8_t v[4];
            ok = readScrambled(v, 4, f);
            first[k] = ok ? u32(v) : 0;
        }
    }
    std::fclose(f);
    if (!ok)
        return false;
    m_tableBytes = t;
    m_blockCount = b;
    m_firstIds = std::move(first);
    return true;
}

std::vector<uint8_t> Quindle_IDNumberDBAccess::EncodeName(const CString& name) const {
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(name.GetLength()) + 1);
    for (int i = 0; i < name.GetLength(); ++i) {
        const int at = m_alphabet.Find(name[i]);
        if (at >= 0)
            out.push_back(static_cast<uint8_t>(at + 1));
    }
    out.push_back(0);
    return out;
}

bool Quindle_IDNumberDBAccess::IsInAlphabet(const CString& name) const {
    for (int i = 0; i < name.GetLength(); ++i)
        if (m_alphabet.Find(name[i]) < 0)
            return false;
    return true;
}

bool Quindle_IDNumberDBAccess::Lookup(CString idNumber, CString& name1, CString& name2, uint16_t& year,
                                      uint8_t& day, uint8_t& month) const {
    if (!m_loaded || m_blockCount == 0)
        return false;
    int32_t id = 0;
    if (!ParseIsraeliIdNumber(idNumber, id))
        return false;
    auto firstId = [&](uint32_t k) { return static_cast<int32_t>(m_firstIds[k]); };
    if (id < firstId(0))
        return false;
    uint32_t block = m_blockCount - 1;
    for (uint32_t k = 1; k < m_blockCount; ++k)
        if (firstId(k) > id) {
            block = k - 1;
            break;
        }
    FILE* f = OpenIsraeliFile(m_databasePath, "rb");
    if (!f)
        return false;
    const uint64_t pairCount = m_tableBytes / 8;
    const uint64_t inBlock = std::min<uint64_t>(kPairsPerBlock, pairCount - uint64_t(block) * kPairsPerBlock);
    const uint64_t tableAt = 8 + 4ull * m_blockCount;
    long long low = 0, high = static_cast<long long>(inBlock) - 1;
    bool found = false;
    uint32_t offset = 0;
    while (low <= high) {
        const long long middle = (low + high) / 2;
        uint8_t pair[8];
        if (fseeko(f, static_cast<off_t>(tableAt + (uint64_t(block) * kPairsPerBlock + uint64_t(middle)) * 8),
                   SEEK_SET) != 0 ||
            !readScrambled(pair, 8, f))
            break;
        const int32_t pairId = static_cast<int32_t>(u32(pair));
        if (pairId == id) {
            found = true;
            offset = u32(pair + 4);
            break;
        }
        if (pairId < id)
            low = middle + 1;
        else
            high = middle - 1;
    }
    bool ok = found && fseeko(f, static_cast<off_t>(tableAt + m_tableBytes + offset), SEEK_SET) == 0;
    CString names[2];
    for (CString& name : names) {
        // A name ends at its 0 byte or at the end of the file; a byte that stands for no character means
        // the record is not one this alphabet wrote.
        uint8_t b = 0;
        while (ok && readScrambled(&b, 1, f) && b != 0) {
            if (b > kIsraeliNameAlphabetLength)
                ok = false;
            else
                name.AppendChar(m_alphabet[b - 1]);
        }
    }
    if (ok) {
        // A record cut by the end of the file keeps the fields that are there.
        uint8_t tail[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4 && readScrambled(tail + i, 1, f); ++i) {
        }
        name1 += names[0];
        name2 += names[1];
        year = static_cast<uint16_t>(tail[0] | tail[1] << 8);
        day = tail[2];
        month = tail[3];
    }
    std::fclose(f);
    return ok;
}
