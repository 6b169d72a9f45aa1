#pragma once

#include <QWidget>
#include <array>

#include "pages/step/step_page.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace orvanta::ui {

class DialogBuilder;

// Dialog 133: which units carry a camera, the stepping settings, the move range from Upload,
// the run buttons, and the run's progress on a slider with a frame label, on the progress line
// under it and in the Step Status box, with a Resume button below once a run can be resumed.
class CStepPageDlg : public QWidget, public StepPageView {
public:
    CStepPageDlg(StepPage& page, QWidget* parent);

    void setStepStatus(std::string_view text) override;
    void setCameraChecked(int unit, bool checked) override;
    void setContinuousChecked(bool checked) override;
    void setSettingText(StepSetting setting, std::string_view text) override;
    void setMoveLengthText(std::string_view text) override;
    void setSliderRange(int minimum, int maximum) override;
    void setSliderPosition(int frame) override;
    void setFrameLabelText(std::string_view text) override;
    int frameLabelWidth() const override;
    void moveFrameLabel(int left) override;
    void setProgressText(std::string_view text) override;
    void setResumeCaption(std::string_view caption) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The layout's width in pixels, in the units the page is laid out in now.
    int layoutWidth() const;
    static constexpr int kSettingCount = 4;

    void buildCameraRow(DialogBuilder& builder);
    void buildSettingBoxes(DialogBuilder& builder);
    void buildContinuous(DialogBuilder& builder);
    void buildMoveRange(DialogBuilder& builder);
    void buildRunButtons(DialogBuilder& builder);
    void buildProgress(DialogBuilder& builder);
    QLineEdit*& settingBox(StepSetting setting);

    StepPage& page_;
    std::array<QCheckBox*, kUnitCount> cameras_{};
    std::array<QLineEdit*, kSettingCount> settingBoxes_{};
    QCheckBox* continuous_ = nullptr;
    QLineEdit* moveLength_ = nullptr;
    QSlider* progress_ = nullptr;
    QLabel* frameLabel_ = nullptr;
    QLabel* progressLine_ = nullptr;
    QLineEdit* stepStatus_ = nullptr;
    QPushButton* resume_ = nullptr;
};

}  // namespace orvanta::ui
