#include "engine/prefs/store_file.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <optional>
#include <unordered_set>

namespace engine::prefs::store_file {

bool ValueFits(std::string_view type, Storage storage, std::int64_t number) {
  if (type == kInt) return storage == Storage::Integer && number >= INT_MIN && number <= INT_MAX;
  if (type == kFloat) return storage == Storage::Integer && number >= 0 && number <= UINT32_MAX;
  if (type == kString) return storage == Storage::Text;
  return false;
}

std::string Salvage::Summary() const {
  std::string text = "salvaged " + std::to_string(rows.size()) + " rows, lost ";
  if (lostPages == 0) return text + std::to_string(lostRows);
  const std::string pages = " (pages unreadable: " + std::to_string(lostPages) + ")";
  if (readableLeaves == 0) return text + "an unknown number of rows" + pages;
  // An unreadable page is taken to have held as many rows as a readable leaf, on average.
  const double perLeaf = static_cast<double>(rows.size() + lostRows) / static_cast<double>(readableLeaves);
  const auto estimate = lostRows + static_cast<std::size_t>(std::lround(perLeaf * static_cast<double>(lostPages)));
  return text + "about " + std::to_string(estimate) + pages;
}

namespace {

// The file's pages, read one at a time. The layout follows SQLite's documented file format:
// a 100-byte header on page 1, then b-tree pages of cells whose records hold the columns.
class PageFile {
 public:
  explicit PageFile(const std::filesystem::path& path) : in_(path, std::ios::binary) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    fileSize_ = ec ? 0 : size;
    std::string header(100, '\0');
    if (!in_.read(header.data(), 100)) return;
    magic_ = header.compare(0, 16, std::string("SQLite format 3\0", 16)) == 0;
    if (!magic_) return;  // keep the defaults our files are made with
    const unsigned raw = Byte(header, 16) << 8 | Byte(header, 17);
    const std::uint32_t size16 = raw == 1 ? 65536u : raw;
    if (size16 >= 512 && size16 <= 65536 && (size16 & (size16 - 1)) == 0) pageSize_ = size16;
    if (Byte(header, 20) < pageSize_ - 480) usable_ = pageSize_ - Byte(header, 20);
    else usable_ = pageSize_;
  }

  bool magic() const { return magic_; }
  std::uint64_t size() const { return fileSize_; }
  std::uint32_t usable() const { return usable_; }

  // Page `n` (from 1), or nothing past the end of the file.
  std::optional<std::string> Page(std::uint32_t n) {
    if (n == 0 || static_cast<std::uint64_t>(n) * pageSize_ > fileSize_) return std::nullopt;
    std::string page(pageSize_, '\0');
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(n - 1) * pageSize_);
    if (!in_.read(page.data(), pageSize_)) return std::nullopt;
    return page;
  }

  static unsigned Byte(std::string_view s, std::size_t at) { return static_cast<unsigned char>(s[at]); }

 private:
  std::ifstream in_;
  std::uint64_t fileSize_ = 0;
  std::uint32_t pageSize_ = 4096;
  std::uint32_t usable_ = 4096;
  bool magic_ = false;
};

// A bounded cursor over bytes: every read checks the end, so damaged lengths stop it.
struct Cursor {
  std::string_view data;
  std::size_t at = 0;
  bool ok = true;

  std::uint64_t Varint() {
    std::uint64_t value = 0;
    for (int i = 0; i < 9; ++i) {
      if (at >= data.size()) {
        ok = false;
        return 0;
      }
      const unsigned byte = PageFile::Byte(data, at++);
      if (i == 8) return value << 8 | byte;
      value = value << 7 | (byte & 0x7F);
      if ((byte & 0x80) == 0) return value;
    }
    return value;
  }
  std::uint64_t BigEndian(std::size_t bytes) {
    if (at + bytes > data.size()) {
      ok = false;
      return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) value = value << 8 | PageFile::Byte(data, at++);
    return value;
  }
  std::string_view Take(std::size_t bytes) {
    if (at + bytes > data.size()) {
      ok = false;
      return {};
    }
    const std::string_view part = data.substr(at, bytes);
    at += bytes;
    return part;
  }
};

// One column of a record.
struct Column {
  Storage storage = Storage::Other;
  std::int64_t number = 0;
  std::string_view text;
};

// The columns of a record, or nothing when its header or body does not add up.
std::optional<std::vector<Column>> ReadRecord(std::string_view payload) {
  Cursor header{payload};
  const std::uint64_t headerSize = header.Varint();
  if (!header.ok || headerSize > payload.size() || headerSize < header.at) return std::nullopt;
  Cursor body{payload, static_cast<std::size_t>(headerSize)};
  header.data = payload.substr(0, static_cast<std::size_t>(headerSize));
  std::vector<Column> columns;
  while (header.at < header.data.size()) {
    const std::uint64_t serial = header.Varint();
    if (!header.ok || columns.size() >= 16) return std::nullopt;
    Column column;
    static constexpr std::size_t kIntBytes[] = {0, 1, 2, 3, 4, 6, 8};
    if (serial >= 1 && serial <= 6) {
      const std::size_t bytes = kIntBytes[serial];
      const std::uint64_t raw = body.BigEndian(bytes);
      const unsigned shift = static_cast<unsigned>(64 - 8 * bytes);
      column.storage = Storage::Integer;
      column.number = static_cast<std::int64_t>(raw << shift) >> shift;  // sign-extended
    } else if (serial == 8 || serial == 9) {
      column.storage = Storage::Integer;
      column.number = serial == 9 ? 1 : 0;
    } else if (serial == 7) {
      body.Take(8);
    } else if (serial >= 12) {
      const std::string_view bytes = body.Take(static_cast<std::size_t>((serial - 12) / 2));
      if (serial % 2 == 1) {
        column.storage = Storage::Text;
        column.text = bytes;
      }
    } else if (serial != 0) {
      return std::nullopt;  // 10 and 11 are never written
    }
    if (!body.ok) return std::nullopt;
    columns.push_back(column);
  }
  if (body.at != payload.size()) return std::nullopt;
  return columns;
}

class TableWalk {
 public:
  explicit TableWalk(PageFile& file) : file_(file) {}

  // The root page of the prefs table: from the schema on page 1 when it can be read, else
  // page 2, where a fresh store always puts its one table. Nothing for a file of another shape.
  std::optional<std::uint32_t> FindRoot() {
    const std::optional<std::string> page = file_.Page(1);
    if (!page || !file_.magic()) return 2;
    const std::string_view p = *page;
    const std::size_t h = 100;
    if (PageFile::Byte(p, h) != 0x0D) return 2;  // the schema no longer fits one leaf, or damaged
    bool readAll = true;
    std::optional<std::uint32_t> root;
    ForEachCell(p, h, 8, [&](Cursor& cell) {
      const std::uint64_t size = cell.Varint();
      cell.Varint();  // row id
      std::string payload;
      if (!cell.ok || !Payload(cell, size, file_.usable() - 35, payload)) {
        readAll = false;
        return;
      }
      const auto columns = ReadRecord(payload);
      if (!columns || columns->size() != 5) {
        readAll = false;
        return;
      }
      const auto& c = *columns;
      if (c[0].text == "table" && c[1].text == "prefs" && c[3].storage == Storage::Integer && c[4].text == kSchema &&
          c[3].number > 0 && c[3].number <= UINT32_MAX) {
        root = static_cast<std::uint32_t>(c[3].number);
      }
    });
    if (!root && !readAll) return 2;
    return root;  // none: the schema is intact and has no table of ours
  }

  void Walk(std::uint32_t page, int depth, Salvage& out) {
    if (depth > 20 || !visited_.insert(page).second) return;
    const std::optional<std::string> bytes = file_.Page(page);
    const unsigned type = bytes ? PageFile::Byte(*bytes, 0) : 0;
    if (type != 0x0A && type != 0x02) {
      ++out.lostPages;
      return;
    }
    const bool leaf = type == 0x0A;
    const std::string_view p = *bytes;
    std::vector<std::uint32_t> children;
    const bool cellsOk = ForEachCell(p, 0, leaf ? 8 : 12, [&](Cursor& cell) {
      if (!leaf) children.push_back(static_cast<std::uint32_t>(cell.BigEndian(4)));
      const std::uint64_t size = cell.Varint();
      std::string payload;
      if (!cell.ok || !Payload(cell, size, (file_.usable() - 12) * 64 / 255 - 23, payload) || !Take(payload, out)) {
        ++out.lostRows;
      }
    });
    if (!cellsOk) {
      ++out.lostPages;
      return;
    }
    if (leaf) ++out.readableLeaves;
    if (!leaf) children.push_back(static_cast<std::uint32_t>(Cursor{p, 8}.BigEndian(4)));
    for (std::uint32_t child : children) Walk(child, depth + 1, out);
  }

 private:
  // Calls `visit` with a cursor at each cell of the page; false when the page's cell index
  // itself is damaged (then no cell is visited).
  template <class Visit>
  bool ForEachCell(std::string_view page, std::size_t h, std::size_t headerBytes, Visit visit) {
    const std::string_view usable = page.substr(0, file_.usable());
    Cursor header{usable, h + 3};
    const std::size_t count = static_cast<std::size_t>(header.BigEndian(2));
    const std::size_t index = h + headerBytes;
    if (!header.ok || index + 2 * count > usable.size()) return false;
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t offset = static_cast<std::size_t>(Cursor{usable, index + 2 * i}.BigEndian(2));
      if (offset < index + 2 * count || offset >= usable.size()) return false;
      offsets.push_back(offset);
    }
    for (std::size_t offset : offsets) {
      Cursor cell{usable, offset};
      visit(cell);
    }
    return true;
  }

  // The cell's whole payload of `size` bytes: its local part, then the overflow chain.
  bool Payload(Cursor& cell, std::uint64_t size, std::uint32_t maxLocal, std::string& payload) {
    if (size > file_.size()) return false;  // a damaged length
    const std::uint32_t u = file_.usable();
    const std::uint64_t minLocal = (u - 12) * 32 / 255 - 23;
    std::uint64_t local = size;
    if (size > maxLocal) {
      const std::uint64_t k = minLocal + (size - minLocal) % (u - 4);
      local = k <= maxLocal ? k : minLocal;
    }
    payload.assign(cell.Take(static_cast<std::size_t>(local)));
    if (!cell.ok) return false;
    if (local == size) return true;
    auto next = static_cast<std::uint32_t>(cell.BigEndian(4));
    std::unordered_set<std::uint32_t> chain;
    while (cell.ok && payload.size() < size) {
      if (!chain.insert(next).second) return false;
      const std::optional<std::string> page = file_.Page(next);
      if (!page) return false;
      Cursor overflow{std::string_view(*page).substr(0, u)};
      next = static_cast<std::uint32_t>(overflow.BigEndian(4));
      const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(size - payload.size(), u - 4));
      payload.append(overflow.Take(part));
      if (!overflow.ok) return false;
    }
    return cell.ok;
  }

  // Keeps a (key, type, value) record that reads as a row; false for anything else.
  static bool Take(std::string_view payload, Salvage& out) {
    const auto columns = ReadRecord(payload);
    if (!columns || columns->size() != 3) return false;
    const Column& key = (*columns)[0];
    const Column& type = (*columns)[1];
    const Column& value = (*columns)[2];
    if (key.storage != Storage::Text || type.storage != Storage::Text ||
        !ValueFits(type.text, value.storage, value.number)) {
      return false;
    }
    out.rows.push_back(Row{std::string(key.text), std::string(type.text), value.number, std::string(value.text)});
    return true;
  }

  PageFile& file_;
  std::unordered_set<std::uint32_t> visited_;
};

}  // namespace

Salvage SalvageRows(const std::filesystem::path& file) {
  Salvage out;
  PageFile pages(file);
  TableWalk walk(pages);
  if (const std::optional<std::uint32_t> root = walk.FindRoot()) walk.Walk(*root, 0, out);
  return out;
}

}  // namespace engine::prefs::store_file
