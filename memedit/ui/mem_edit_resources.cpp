// SPDX-License-Identifier: GPL-3.0-or-later
#include "memedit/ui/mem_edit_resources.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include "memedit/ui/mem_edit_ids.h"
#include "memedit/ui/mem_edit_pane.h"
#include "pointerscan/ui/pointer_scan_ids.h"

namespace {

// Each entry holds the id, the menu text (the part after a tab shows the key), the key as text for
// QKeySequence (empty means none), and a prompt. The prompt's first line is the status tip; the
// rest is the tool tip. An empty menu text belongs to a command that appears only as a button.
// kIdMarkDelete is not listed, so FindMemEditCommand returns null for it.
constexpr MemEditCommandText kCommands[] = {
    {kIdMarkListNew, "新規マークリスト(&N)", "",
     "マークリストを初期化します\nマークリストの初期化"},
    {kIdMarkListOpen, "マークリストを開く(&O)", "",
     "ファイルからマークリストを開きます\nマークリストを開く"},
    {kIdMarkListSave, "マークリストを上書き保存(&S)\tCtrl+S", "Ctrl+S",
     "マークリストを上書き保存します\nマークリストの上書き保存"},
    {kIdMarkListSaveAs, "マークリストを別名保存(&A)", "",
     "マークリストを名前を付けて保存します\nマークリストを名前を付けて保存"},
    {kIdStructFileOpen, "構造体定義ファイルを開く(&K)", "",
     "構造体定義ファイルを開きます\n構造体定義ファイルを開く"},
    {kIdMemEditClose, "閉じる(&C)", "", "このウィンドウを閉じる\n閉じる"},
    {kIdMemEditUndo, "元に戻す(&Z)\tCtrl+Z", "Ctrl+Z", "直前に行った動作を元に戻す\n元に戻す"},
    {kIdMemEditCopy, "コピー(&C)\tCtrl+C", "Ctrl+C", "ｺﾋﾟｰ\nｺﾋﾟｰ(Ctrl+C)"},
    {kIdMemEditPaste, "貼り付け(&V)\tCtrl+V", "Ctrl+V", "貼り付け\n貼り付け(Ctrl+V)"},
    {kIdResetChanges, "変更状態を初期化(&I)\tF4", "F4", "変更状態を初期化\n初期化"},
    {kIdRefresh, "最新の情報に更新(&U)\tF5", "F5", "最新の情報に更新\n更新"},
    {kIdRealTimeUpdate, "リアルタイム更新", "", ""},
    {kIdSelectRange, "範囲を指定して選択(&S)", "", "範囲を指定して選択します\n範囲の選択"},
    {kIdShowMarkList, "マークリスト(&M)", "", "マークリストを表示します\nマークリストを表示"},
    {kIdShowStructEdit, "構造体編集(&S)", "", "構造体編集\n構造体編集"},
    {kIdJumpToAddress, "指定アドレスにジャンプ(&J)\tCtrl+J", "Ctrl+J",
     "指定アドレスにジャンプ\nジャンプ"},
    {kIdPointerJump, "ポインタジャンプ\tCtrl+P", "Ctrl+P", ""},
    {kIdToggleMark, "マーク(&M)\tF9", "F9", "現在のキャレット位置をマーク\nマーク"},
    {kIdPreviousMark, "前のマーク位置(&P)\tF2", "F2",
     "前のマーク位置に移動します\n前のマーク位置に移動"},
    {kIdNextMark, "次のマーク位置(&N)\tF3", "F3", "次のマーク位置に移動します\n次のマーク位置"},
    {kIdSetStructBase, "構造体編集位置をセット(&S)", "",
     "キャレットの位置を構造体編集位置にセットします\n構造体編集位置"},
    {kIdPreviousStruct, "前の構造体位置(&A)", "", "前の構造体位置に移動\n前の構造体位置"},
    {kIdNextStruct, "次の構造体位置(&T)", "", "次の構造体位置に移動\n次の構造体位置"},
    {kIdPointerScan, "ポインタ検索(&F)...", "",
     "キャレットの位置の値へのポインタを探します\nポインタ検索"},
    {kIdShowJumpLog, "", "", "ジャンプログの表示"},
    {kIdMarkName, "", "", "マーク位置に名前を付ける\n名前を付ける"},
    {kIdMarkMoveUp, "", "Ctrl+Up", "上に移動\n上に移動(Ctrl+Up)"},
    {kIdMarkMoveDown, "", "Ctrl+Down", "下に移動\n下に移動(Ctrl+Down)"},
};

// Items of the list panes' context menus.
struct ContextItem {
  int id;
  const char* text;
};
// The context menus list items in this order, whatever order the caller's ids come in.
constexpr ContextItem kContextItems[] = {
    {kIdMarkName, "名前を付ける(&N)..."},
    {kIdMarkMoveUp, "上に移動(&U)"},
    {kIdMarkMoveDown, "下に移動(&O)"},
    {kIdMarkDelete, "削除(&D)\tDelete"},
};

// A 16 x 15 picture: a short text on a tinted square.
QIcon GlyphIcon(const QString& glyph, const QColor& tint) {
  // 16 x 15 matches the icon size the toolbars set.
  QPixmap pixmap(16, 15);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(tint);
  painter.setPen(tint.darker(160));
  // The half-pixel offset puts the one-pixel border on pixel centres, so antialiasing does not
  // smear it over two pixels.
  painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 14), 2, 2);
  QFont font = QApplication::font();
  font.setPixelSize(11);
  font.setBold(true);
  painter.setFont(font);
  // The pen turns white after the border is drawn, so only the text is white.
  painter.setPen(Qt::white);
  painter.drawText(QRect(0, 0, 16, 15), Qt::AlignCenter, glyph);
  return QIcon(pixmap);
}

QIcon StandardIcon(QStyle::StandardPixmap pixmap) {
  // The icon comes from whichever style the application uses when it is called.
  return QApplication::style()->standardIcon(pixmap);
}

}  // namespace

// A linear search over the table; an id not listed gives null.
const MemEditCommandText* FindMemEditCommand(int id) {
  for (const MemEditCommandText& command : kCommands) {
    if (command.id == id) return &command;
  }
  return nullptr;
}

QString CommandStatusPrompt(const MemEditCommandText& command) {
  // Section 0 is the text before the first newline; "A\nB" gives "A", and a prompt with no newline
  // is returned whole.
  return QString::fromUtf8(command.prompt).section('\n', 0, 0);
}

QString CommandToolTip(const MemEditCommandText& command) {
  // Everything from the second line on; a prompt with no newline, or an empty one, gives an empty
  // tool tip.
  return QString::fromUtf8(command.prompt).section('\n', 1);
}

QIcon MemEditToolBarIcon(int id) {
  switch (id) {
    case kIdShowStructEdit:
      return GlyphIcon(QStringLiteral("構"), QColor(0x60, 0x80, 0xB0));
    case kIdShowMarkList:
      return GlyphIcon(QStringLiteral("M"), QColor(0x70, 0x70, 0x70));
    case kIdShowJumpLog:
      return GlyphIcon(QStringLiteral("J"), QColor(0x40, 0x90, 0x60));
    case kIdMarkListOpen:
      return StandardIcon(QStyle::SP_DialogOpenButton);
    case kIdMarkListSave:
      return StandardIcon(QStyle::SP_DialogSaveButton);
    case kIdMarkName:
      return GlyphIcon(QStringLiteral("名"), QColor(0xB0, 0x80, 0x30));
    case kIdStructFileOpen:
      return GlyphIcon(QStringLiteral("定"), QColor(0x60, 0x80, 0xB0));
    case kIdSetStructBase:
      return GlyphIcon(QStringLiteral("基"), QColor(0xA0, 0x60, 0xA0));
    case kIdPreviousStruct:
      return StandardIcon(QStyle::SP_ArrowLeft);
    case kIdNextStruct:
      return StandardIcon(QStyle::SP_ArrowRight);
    case kIdMarkMoveUp:
      return StandardIcon(QStyle::SP_ArrowUp);
    case kIdMarkMoveDown:
      return StandardIcon(QStyle::SP_ArrowDown);
    // Commands without a picture get a null icon, so their buttons show no image.
    default:
      return {};
  }
}

// Each item is added only when its id is in ids. Its enabled state is read once, when the menu is
// built.
void AddPaneCommands(QMenu& menu, CMemEditPane& pane, std::span<const int> ids) {
  for (const ContextItem& item : kContextItems) {
    if (!IsOneOf(ids, item.id)) continue;
    QAction* action = menu.addAction(QString::fromUtf8(item.text));
    action->setEnabled(pane.IsCommandEnabled(item.id));
    // The lambda holds the pane by reference, so the pane must outlive the menu. Using the menu as
    // context drops the connection when the menu is destroyed. OnCommand's result is not used.
    QObject::connect(action, &QAction::triggered, &menu,
                     [&pane, id = item.id] { pane.OnCommand(id); });
  }
}
