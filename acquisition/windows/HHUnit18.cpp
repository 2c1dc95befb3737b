/*
 * Builds a window that is never shown, whose hidden list boxes carry the threshold-table rows:
 * those of HHForm18::ListBox2 and ListBox3, one item per row, while ListBox1 stays empty.
 */
#include "HHUnit18.h"

#include <QListWidget>

#include "ThresholdTableRows.h"

THHForm18::THHForm18(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle("HHForm18: Threshold arrays");
  setObjectName("HHForm18");
  ListBox1 = new QListWidget(this);
  ListBox2 = new QListWidget(this);
  ListBox3 = new QListWidget(this);
  for (QListWidget* l : {ListBox1, ListBox2, ListBox3}) l->hide();
  for (std::string_view row : HHForm18::ListBox2())
    ListBox2->addItem(QString::fromLatin1(row.data(), static_cast<int>(row.size())));
  for (std::string_view row : HHForm18::ListBox3())
    ListBox3->addItem(QString::fromLatin1(row.data(), static_cast<int>(row.size())));
}
