#include "OwnedWindows.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "WindowPlacement.h"

namespace {

// Lives with the owner: makes each owned window transient for it at its show, and raises the owned windows
// after the owner where no window manager does.
class Ownership : public QObject {
 public:
  explicit Ownership(QWidget* owner) : QObject(owner), owner_(owner) { owner->installEventFilter(this); }

  void Add(QWidget* window) {
    owned_.append(window);
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == owner_ && event->type() == QEvent::ZOrderChange) {
      // Only a bare X server: elsewhere a manager or compositor keeps the relation, and a platform without
      // windows of its own (offscreen) has nothing to restack.
      if (QGuiApplication::platformName() == QLatin1String("xcb") && !WindowPlacement::WindowManagerPlaces())
        for (const QPointer<QWidget>& w : owned_)
          if (w && w->isVisible()) w->raise();
    } else if (event->type() == QEvent::Show && !event->spontaneous()) {
      // The native window exists by now and is mapped right after this event, with the relation in its
      // properties.
      auto* window = qobject_cast<QWidget*>(watched);
      if (window && window != owner_ && owned_.contains(window) && window->windowHandle())
        window->windowHandle()->setTransientParent(owner_->isVisible() ? owner_->windowHandle() : nullptr);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* owner_;
  QList<QPointer<QWidget>> owned_;
};

// Raises its window again, once the other windows' own raising is done, after each other window of the
// program shown or raised.
class InFront : public QObject {
 public:
  explicit InFront(QWidget* window) : QObject(window), window_(window) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool raised =
        event->type() == QEvent::ZOrderChange || (event->type() == QEvent::Show && !event->spontaneous());
    if (raised && watched != window_ && watched->isWidgetType() && window_->isVisible() && !pending_) {
      const auto* other = static_cast<QWidget*>(watched);
      const Qt::WindowType type = other->windowType();
      if (other->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool)) {
        pending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
              pending_ = false;
              if (window_->isVisible()) window_->raise();
            },
            Qt::QueuedConnection);
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* window_;
  bool pending_ = false;
};

}  // namespace

void KeepInFront(QWidget* window) {
  if (!window || !qApp) return;
  for (QObject* child : window->children())
    if (dynamic_cast<InFront*>(child)) return;
  new InFront(window);
}

void OwnWindow(QWidget* owner, QWidget* window) {
  if (!owner || !window || owner == window) return;
  Ownership* ownership = nullptr;
  for (QObject* child : owner->children())
    if (auto* o = dynamic_cast<Ownership*>(child)) ownership = o;
  if (!ownership) ownership = new Ownership(owner);
  // Only a tool or dialog window carries the relation to the display (an ordinary one is left independent).
  window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
  ownership->Add(window);
}
