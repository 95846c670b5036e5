// The controls and helpers the settings sections are built from.
export { ChoiceList, type Choice, type ChoiceListProps } from "./ChoiceList";
export { CommitInput, type CommitInputProps } from "./CommitInput";
export { pick_folder } from "./pick_folder";
export { run_with_toast } from "./run_with_toast";
export { use_busy_run } from "./use_busy_run";
export { SegmentedControl, type SegmentOption, type SegmentedControlProps } from "./SegmentedControl";
export { SettingsGroup, type SettingsGroupProps } from "./SettingsGroup";
export { SettingsRow, type SettingsRowProps } from "./SettingsRow";
export { Switch, type SwitchProps } from "./Switch";
