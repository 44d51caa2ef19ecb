// The page's elements as a user finds them, by `data-testid` or visible text, and the user's
// own input: pointer presses and key strokes sent through WebDriver actions.
import { By, until } from 'selenium-webdriver';

const WAIT_MS = 20000;

/** The element whose data-testid is `id`, once it is shown. */
export async function byTestId(driver, id) {
  const element = await driver.wait(until.elementLocated(By.css(`[data-testid="${id}"]`)), WAIT_MS, `no [data-testid="${id}"]`);
  await driver.wait(until.elementIsVisible(element), WAIT_MS, `[data-testid="${id}"] is not shown`);
  return element;
}

/** The innermost shown element whose own text is exactly `text` (spaces trimmed). */
export async function byText(driver, text) {
  const literal = text.includes("'") ? `concat('${text.split("'").join(`', "'", '`)}')` : `'${text}'`;
  const element = await driver.wait(
    until.elementLocated(By.xpath(`//*[normalize-space(text())=${literal}]`)),
    WAIT_MS,
    `no element reads "${text}"`,
  );
  await driver.wait(until.elementIsVisible(element), WAIT_MS, `"${text}" is not shown`);
  return element;
}

/** Waits until an element with data-testid `id` shows. */
export async function waitForTestId(driver, id) {
  return byTestId(driver, id);
}

/** Whether an element with data-testid `id` is in the page now. */
export async function hasTestId(driver, id) {
  return (await driver.findElements(By.css(`[data-testid="${id}"]`))).length > 0;
}

/** A press of the primary button at the element's centre, scrolled into view as a user would. */
export async function press(driver, element) {
  await driver.executeScript("arguments[0].scrollIntoView({ block: 'nearest', inline: 'nearest' })", element);
  await driver.actions({ async: true }).move({ origin: element }).press().release().perform();
}

/**
 * Presses the element, then types `text` on the keyboard once the element has the focus. The
 * web view holds a pointer press until the page has answered the pointer's last move, but sends
 * key strokes at once: keys sent in the same action sequence as the press (or before the press
 * has reached the page) arrive while nothing has the focus, and the first letters are lost.
 */
export async function type(driver, element, text) {
  await press(driver, element);
  await driver.wait(
    () => driver.executeScript('return arguments[0].contains(document.activeElement)', element),
    WAIT_MS,
    'the pressed element did not take the focus',
  );
  await driver.actions({ async: true }).sendKeys(text).perform();
}
