#pragma once
// "HHForm18: Threshold arrays": never shown; it carries the number rows of the threshold tables in three
// hidden list boxes, as the models read them (models/ThresholdTableRows.h).
#include <QWidget>

class QListWidget;

class THHForm18 : public QWidget {
  Q_OBJECT
 public:
  explicit THHForm18(QWidget* parent = nullptr);
  QListWidget* ListBox1;  // not read by anything: left empty
  QListWidget* ListBox2;  // rows of threshold table 1
  QListWidget* ListBox3;  // rows of threshold table 2
};
