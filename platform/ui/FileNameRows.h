#pragma once
// Rows of a list that name files. A row shows its name made readable and keeps the name itself byte for byte,
// so that a name whose bytes are not UTF-8 (a directory of an older system) still opens its file.
#include <QListWidget>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace FileNameRows {

// `bytes` as text: UTF-8 as it is, every byte that is no part of valid UTF-8 written out as "\xNN".
QString Readable(std::string_view bytes);

void Add(QListWidget* list, const std::string& name);
// The rows of `list` become `names`, in order.
void Set(QListWidget* list, const std::vector<std::string>& names);
// The name a row keeps; for a row added otherwise, its text.
std::string NameOf(const QListWidgetItem* item);
std::vector<std::string> Names(const QListWidget* list);

}  // namespace FileNameRows
