#pragma once
#include <QAbstractListModel>
#include <QFont>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The whole text of a long message for a scrolling view, in pieces a Text item each: a piece is laid
// out only when the view scrolls near it. A piece ends where a line of the whole text ends at the
// view's width (or after a line break), so the view shows the lines the text would have laid out at
// once: no line ends early where a piece ends.
//   ListView { model: WholeTextPieces { text: whole; font: label.font; width: list.width } }
namespace ui {

// The end of the piece of text that starts at start, laid out in font at width (wrapping at word
// boundaries, inside a word only where it is longer than a line, emoji in the colour font): about
// core::textPieceLength code units, ending after a line break near its end, else at the start of its
// last line (the next piece starts with that line); the text's end for its last piece.
qsizetype wholeTextPieceEnd(const QString &text, qsizetype start, const QFont &font, qreal width);

class WholeTextPieces : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY widthChanged)
public:
    enum Role { PieceRole = Qt::DisplayRole, MarkupRole = Qt::UserRole };
    using QAbstractListModel::QAbstractListModel;

    QString text() const { return m_text; }
    void setText(const QString &text);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    qreal width() const { return m_width; }
    void setWidth(qreal width);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    void textChanged();
    void fontChanged();
    void widthChanged();

private:
    struct Piece
    {
        QString shown;
        QString markup;
    };
    // The pieces start again from the text's start (its font or width changed).
    void restart();
    void appendPieces(int count);

    QString m_text;
    QFont m_font;
    qreal m_width = 0;
    QList<Piece> m_pieces;
    qsizetype m_laidOut = 0; // where the next piece starts
};

} // namespace ui
