// The records of menus: the title bar's menus and the context menu that components fill.

export interface MenuItem {
  /** The text shown. */
  name: string;
  /** Shown beside the name; the key itself is handled elsewhere. */
  shortcut?: string;
  action?: () => void;
  /** false disables the item; absent or true enables it. */
  possible?: boolean;
}

/** A menu is a list of groups, drawn with a rule between them. */
export interface MenuGroup {
  items: MenuItem[];
}
