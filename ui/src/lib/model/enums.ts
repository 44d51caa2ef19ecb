// Enumerations shared by the editing model and its components.

export enum BrushMode {
  Union = 'Union',
  Substract = 'Substract',
}

export enum ClipboardType {
  Key = 0,
  Sample = 1,
}

export enum SelectionType {
  Track = 0,
  Sample = 1,
  Keyframe = 2,
  Waypoint = 3,
}
