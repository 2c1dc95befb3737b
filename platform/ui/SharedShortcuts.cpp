#include "SharedShortcuts.h"

#include <QAction>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

void ShareShortcuts(const QList<QAction*>& actions, QWidget* window) {
  if (!window) return;
  QList<QKeySequence> own;
  for (const QAction* a : window->findChildren<QAction*>())
    if (!actions.contains(a)) own += a->shortcuts();
  for (const QAction* a : window->actions())
    if (!actions.contains(a)) own += a->shortcuts();
  for (const QShortcut* s : window->findChildren<QShortcut*>()) own += s->keys();
  for (QAction* a : actions) {
    if (!a || a->shortcut().isEmpty() || window->actions().contains(a)) continue;
    bool taken = false;
    for (const QKeySequence& key : a->shortcuts()) taken = taken || own.contains(key);
    if (!taken) window->addAction(a);
  }
}
