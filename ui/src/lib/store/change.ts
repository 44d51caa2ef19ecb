/** The third argument of a root subscriber. */
export enum ChangeKind {
  /** The call made at subscription. */
  Initial = 0,
  /** A later change. */
  Changed = 1,
  /** Declared for completeness; never sent. */
  Deleted = 2,
}
