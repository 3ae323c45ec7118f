#pragma once
// "Dredge channel": the channel's design (bottom width, design depth, side slope 1 : N,
// allowed overdepth), the spacing of its cross-sections, and where its centreline comes
// from: the line clicked on the picture, typed in map coordinates, or a line of a vector
// file. The window asks for it through the prompt (Prompt::askChannel), so that tests
// answer it with a script.
//
// Object names: ChannelForm; edChannelWidth, edChannelDepth, edChannelSlope,
// edChannelOverdepth, edChannelSections; rbCentrelineDrawn, rbCentrelineTyped with
// edCentreline, rbCentrelineFile with edCentrelineFile and btCentrelineBrowse; btOK,
// btCancel.

#include <QString>

#include "channelEdit.h"
#include "modalDialog.h"

class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace geoui {

class Prompt;

struct ChannelRequest {
    enum class Centreline { drawn, typed, file };
    Centreline centreline = Centreline::drawn;
    QString typed;  // "X,Y;X,Y;..." in the grid's map coordinates, the user's numbers
    QString file;   // a vector file OGR reads, or a CSV of x,y
    geo::ChannelDesign design{20, 5, 3, 0.5};
    double sections = 50;  // metres between cross-sections; 0: none
    friend bool operator==(const ChannelRequest&, const ChannelRequest&) = default;
};

class ChannelDialog : public ModalDialog {
    Q_OBJECT
public:
    // Browses for the centreline's file through prompt.
    explicit ChannelDialog(Prompt& prompt, QWidget* parent = nullptr);

    // The values shown; drawnAvailable: a line is clicked on the picture to take.
    void setRequest(const ChannelRequest& request, bool drawnAvailable);
    ChannelRequest request() const;

private:
    void browse();
    void followSource();

    Prompt& prompt_;
    QDoubleSpinBox* width_;
    QDoubleSpinBox* depth_;
    QDoubleSpinBox* slope_;
    QDoubleSpinBox* overdepth_;
    QDoubleSpinBox* sections_;
    QRadioButton* drawn_;
    QRadioButton* typed_;
    QRadioButton* fromFile_;
    QLineEdit* typedLine_;
    QLineEdit* file_;
    QPushButton* browse_;
};

}  // namespace geoui
