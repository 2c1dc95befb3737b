/*
 * Shows byte-string file names in list rows. Each row displays Readable's form of the name and
 * keeps the exact bytes under kNameRole. NameOf and Names therefore return the original bytes even
 * when they are not valid UTF-8.
 */
#include "FileNameRows.h"

#include <QByteArray>
#include <QVariant>
#include <cstddef>

namespace FileNameRows {

namespace {

constexpr int kNameRole = Qt::UserRole;

bool Continues(unsigned char c, unsigned char low = 0x80, unsigned char high = 0xBF) {
  return c >= low && c <= high;
}

// The length of the UTF-8 sequence at `at`, 0 when none begins there (overlong forms, surrogates and code
// points beyond U+10FFFF are none).
std::size_t SequenceAt(std::string_view s, std::size_t at) {
  const auto byte = [&s, at](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
  const unsigned char c = byte(0);
  const std::size_t left = s.size() - at;
  if (c < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong two-byte forms, so two-byte leads start at 0xC2.
  if (c >= 0xC2 && c <= 0xDF) return left >= 2 && Continues(byte(1)) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    // After 0xE0 the second byte must be at least 0xA0, excluding overlong forms; after 0xED it
    // must be at most 0x9F, excluding surrogates.
    const unsigned char low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
    return left >= 3 && Continues(byte(1), low, high) && Continues(byte(2)) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    // After 0xF0 the second byte must be at least 0x90, and after 0xF4 at most 0x8F, which keeps
    // code points at or below U+10FFFF.
    const unsigned char low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
    return left >= 4 && Continues(byte(1), low, high) && Continues(byte(2)) && Continues(byte(3)) ? 4 : 0;
  }
  return 0;
}

}  // namespace

QString Readable(std::string_view bytes) {
  QString text;
  std::size_t run = 0;  // where the present run of valid UTF-8 began
  std::size_t at = 0;
  // Valid bytes are collected as one run and decoded together when a bad byte or the end is
  // reached.
  const auto flush = [&] { text += QString::fromUtf8(bytes.data() + run, static_cast<qsizetype>(at - run)); };
  while (at < bytes.size()) {
    if (const std::size_t n = SequenceAt(bytes, at)) {
      at += n;
      continue;
    }
    flush();
    const auto byte = static_cast<unsigned char>(bytes[at]);
    // A byte that starts no valid sequence becomes \x and two uppercase hex digits (0xFF gives
    // "\xFF"); a new run starts after it.
    text += QStringLiteral("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    run = ++at;
  }
  flush();
  return text;
}

void Add(QListWidget* list, const std::string& name) {
  auto* item = new QListWidgetItem(Readable(name), list);
  item->setData(kNameRole, QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

void Set(QListWidget* list, const std::vector<std::string>& names) {
  list->clear();
  for (const std::string& n : names) Add(list, n);
}

std::string NameOf(const QListWidgetItem* item) {
  if (!item) return {};
  const QVariant name = item->data(kNameRole);
  // Rows without stored bytes fall back to their text, converted to UTF-8.
  if (!name.isValid()) return item->text().toStdString();
  const QByteArray bytes = name.toByteArray();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::vector<std::string> Names(const QListWidget* list) {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(list->count()));
  for (int i = 0; i < list->count(); ++i) names.push_back(NameOf(list->item(i)));
  return names;
}

}  // namespace FileNameRows
