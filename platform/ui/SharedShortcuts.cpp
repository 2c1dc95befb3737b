/*
 * ShareShortcuts copies shared actions onto a window when their keys are free there.
 * MenuKeysBeforeFields installs one filter on the application. On each ShortcutOverride, the
 * filter asks HeldByMenus whether the window's actions or menu bars hold the key. If they do, it
 * leaves the override ignored, so the shortcut fires rather than the focused field taking the key.
 */
#include "SharedShortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QWidget>

void ShareShortcuts(const QList<QAction*>& actions, QWidget* window) {
  if (!window) return;
  // Gathers the keys of every other action and QShortcut in the window. An action is skipped whole
  // when any one of its keys is among them.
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

namespace {

bool AnyHolds(const QList<QAction*>& actions, const QKeySequence& key) {
  for (const QAction* a : actions) {
    if (a->shortcuts().contains(key)) return true;
    // Submenus are searched recursively, so a key held deep in a menu still counts.
    if (const QMenu* sub = a->menu(); sub && AnyHolds(sub->actions(), key)) return true;
  }
  return false;
}

class MenuKeyFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  // A widget that accepts the override keeps the key from the shortcuts; left ignored, the key goes to them.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!HeldByMenus(static_cast<QWidget*>(watched)->window(), QKeySequence(key->keyCombination())))
      return false;
    key->ignore();
    return true;
  }
};

}  // namespace

bool HeldByMenus(const QWidget* window, const QKeySequence& key) {
  if (!window) return false;
  if (AnyHolds(window->actions(), key)) return true;
  for (const QMenuBar* bar : window->findChildren<QMenuBar*>())
    if (AnyHolds(bar->actions(), key)) return true;
  return false;
}

void MenuKeysBeforeFields() {
  static const QString name = QStringLiteral("MenuKeysBeforeFields");
  QCoreApplication* app = QCoreApplication::instance();
  // The filter's object name marks it as installed. A second call finds it among the application's
  // children and returns.
  if (!app || app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
  auto* filter = new MenuKeyFilter(app);
  filter->setObjectName(name);
  app->installEventFilter(filter);
}
