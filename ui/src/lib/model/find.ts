/** The first element whose id equals id. */
export function findById<T extends { id: unknown }>(list: readonly T[], id: unknown): T | undefined {
  return list.find((item) => item.id === id);
}
