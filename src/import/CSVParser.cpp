#include "import/CSVParser.h"

#include <QVarLengthArray>
#include <QtAlgorithms>

#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "model/AmountHelper.h"
#include "model/DateHelper.h"
#include "model/MatchHelper.h"
#include "model/ParsedTransaction.h"
#include "model/ParsedTransactionColumnNames.h"
#include "model/ParserCommons.h"
#include "model/Log.h"
#include "model/CommonHelpers.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

namespace {

// ---- word lists (comma texts of quoted keywords for TMatchHelper) ----------------------

const QString kHeaderWords = QStringLiteral(
    u"\"DATE\",\"DATUM\",\"POST\",\"TRANS\",\"TRAN\",\"DIA\",\"Data Mov\",\"Data do\","
    u"\"DATE OF TRANSACTION\",\"POST DATE\",\"EFF DATE\",\"DATE OF\",\"DATE OF TRANSACTION\","
    u"\"OKFDATUM\",\"COMPLETION TIME\",\"TRANSACTION DATE\",\"POSTING DATE\",\"DATE OF TRANSACTION\","
    u"\"TRANSACTION DATE\",\"ENTRY DATE\",\"VALUEDATE\",\"OKFDATUM\",\"Dt balancete\","
    u"\"Dt. movimento\",\"DATA\",\"DATE DE L'OPÉRATION\",\"DATE D'INSCRIPTION\",\"POSTED\",\"DATEDE\","
    u"\"EFFECTIVE\",\"TRANS DATE\",\"OKFDATUM\",\"Дата\",\"日付\",\"TXN DATE\",\"BOKFDATUM\",\"FECHA\","
    u"\"OKFDATUM\",\"EFF DATE\",\"DATE PAID\",\"TRANSMMDD\",\"RECEIVED BY US\",\"DUE DATE\","
    u"\"Dt. Contábil\",\"DATE POSTED\",\"Buchungsdatum\",\"Valutadatum\",\"VALUATIONDATE\","
    u"\"FECHAPROC\",\"FECHAVALOR\",\"FECHATRANS\",\"FECHAENTRADA\",\"DATE\",\"EFF\",\"POST\","
    u"\"TRANS\",\"TRAN\",\"OF TRANSACTION\",\"POSTING\",\"POSTED\",\"Datum\",\"transactie\","
    u"\"boeking\",\"DATE DE\",\"EFFECTIVE\",\"TXN\",\"OPER\",\"LIQ\",\"BOOKED AND\",\"OPERAZIONE\","
    u"\"COMPLETION\",\"AMOUNT\",\"transaksiebedrag\",\"Valor\",\"Bedrag\",\"MONTANT\","
    u"\"TRANSACTION AMOUNT\",\"BELOPP\",\"Připsáno\",\"Cantidad\",\"TRANS AMOUNT\",\"MONTANT\","
    u"\"menge\",\"wert\",\"net\",\"MUTASI\",\"量\",\"Betrag\",\"USD\",\"Movimento\",\"CHARGES\","
    u"\"DEBIT\",\"WITHDRAWAL\",\"WTHDRAWAL\",\"WITHDRAWN\",\"MONEY OUT\",\"SUBTRACT\",\"FROM YOUR\","
    u"\"PAYMENT\",\"Retrait\",\"PAID OUT\",\"Subtractions\",\"DÉBIT\",\"ChequesDebits\","
    u"\"CHEQUE DEBIT\",\"saídas\",\"débitos\",\"Débit\",\"CARGOS\",\"DEBIT AMOUNT\",\"USCITE\","
    u"\"DEBITS\",\"MONTO DEL RETIRO\",\"RETIRO\",\"CHEQUE/DEBIT\",\"DŽBITO\",\"D_BITO\",\"DBITO\","
    u"\"AMOUNT DEBIT\",\"Zahlung\",\"zurücktreten\",\"Расход\",\"soll\",\"Ausgabe\",\"subtract\","
    u"\"支払総額\",\"DÉBITO\",\"EXPENSE\",\"saídas\",\"PAYMENTS\",\"CREDIT\",\"DEPOSIT\",\"MONEY IN\","
    u"\"ADDED\",\"ADDITION\",\"TO YOUR\",\"RECEIPT\",\"Dépôt\",\"PAID IN\",\"CRÉDITO\","
    u"\"DepositsCredits\",\"DEPOSIT CREDIT\",\"entrada\",\"créditos\",\"Crédit\",\"CRÉDIT\","
    u"\"ABONOS\",\"CREDIT AMOUNT\",\"ENTRATE\",\"CREDITS\",\"MONTO DEL DEPOSITO\",\"DEPOSIT/CREDIT\","
    u"\"Dépôt\",\"entradas\",\"Kredit\",\"CRŽDITO\",\"CR_DITO\",\"CRDITO\",\"Credit Amount\","
    u"\"Amount credit\",\"paid in\",\"money in\",\"Deposit\",\"Приход\",\"amount added\",\"CRÉDITO\","
    u"\"DETAILS\",\"DESCRIPTION\",\"MEMO\",\"NARRATIVE\",\"Merchant Name\",\"SOURCE\",\"LOCATION\","
    u"\"TRANSACTION\",\"beskrywing\",\"eskrivning\",\"HISTÓRICO\",\"PARTICULARS\","
    u"\"ACTIVITY DESCRIPTION\",\"Payment type and details\",\"Nome do\",\"Favorecido\",\"Libell\","
    u"\"Merchant Name or Transaction Description\",\"TEXT\",\"DESCRIZIONE\",\"Descripción\","
    u"\"DESCRIPCION\",\"ACTIVITY\",\"DESCRIÇÃO\",\"Transaktion\",\"Lançamento\",\"descrição\","
    u"\"TRANSACTION TYPE\",\"TYPE\",\"GST TYPE\",\"payee\",\"name\",\"VENDOR NAME\",\"vendor\","
    u"\"Naam\",\"Empfaenger\",\"Beguenstigter\",\"Zahlungspflichtiger\",\"merchant\",\"Transaktion\","
    u"\"CATEGORY\",\"Ledger\",\"CODE\",\"Kategori\",\"CHECK\",\"CHEQUE\",\"SERIAL NO\",\"SERIAL\","
    u"\"SERIAL NO\",\"Nr. Doc.\",\"NUMBER\",\"CHECK NO.\",\"CHECK NUMBER\",\"chkref\",\"docnum\","
    u"\"Schecknummer\",\"Numéro de mouvement\",\"Nœmero de Referencia\",\"Nmero de Referencia\","
    u"\"N_mero de Referencia\",\"Dcto\",\"Instrument No\",\"DRAFTNUMBER\",\"CK NUM\",\"CHECKNBR\","
    u"\"BALANCE\",\"SOLDE\",\"saldo\",\"RESULTING BALANCE\",\"STATEMENT BALANCE\",\"ANCIEN SOLDE\","
    u"\"BOOKED BALANCE\",\"NEWBALANCE\",\"ACCOUNTBALANCE\",\"Buchungstag\",\"Verwendungszweck\","
    u"\"eingehend\",\"ausgehend\",\"Haben\",\"取引日\",\"年月日\",\"引出\",\"支払\",\"預入\",\"預り\","
    u"\"入出金\",\"金額\",\"残高\",\"摘要\",\"内容\",\"Сумма\",\"入金\",\"出金\",\"Összeg\","
    u"\"Bokföringsdag\",\"Bokningsdag\",\"Valutadag\",\"Paaiškinimai\",\"Gavėjas\",\"Empfänger\","
    u"\"Begünstigter\",\"Auftraggeber\",\"Beneficiary\",\"Counterparty\",\"Tegenrekeninghouder\","
    u"\"Tegenpartij\",\"protiúčtu\",\"Partner\",\"Mottagare\"");

const QString kExcludedNames = QStringLiteral(
    u"\"Debit Card No.\",\"vreemde valuta\",\"in euro's\",\"PAYMENT METHOD\",\"PAYMENT DUE DATE\"");

const QString kDateWords1 = QStringLiteral(
    u"\"DATE\",\"DATUM\",\"POST\",\"TRANS\",\"TRAN\",\"DIA\",\"Data Mov\",\"Data do\","
    u"\"DATE OF TRANSACTION\",\"POST DATE\",\"EFF DATE\",\"DATE OF\",\"DATE OF TRANSACTION\","
    u"\"OKFDATUM\",\"COMPLETION TIME\",\"TRANSACTION DATE\",\"POSTING DATE\",\"DATE OF TRANSACTION\","
    u"\"TRANSACTION DATE\",\"ENTRY DATE\",\"VALUEDATE\",\"OKFDATUM\",\"Dt balancete\","
    u"\"Dt. movimento\",\"DATA\",\"DATE DE L'OPÉRATION\",\"DATE D'INSCRIPTION\",\"POSTED\",\"DATEDE\","
    u"\"EFFECTIVE\",\"TRANS DATE\",\"OKFDATUM\",\"Дата\",\"日付\",\"TXN DATE\",\"BOKFDATUM\",\"FECHA\","
    u"\"OKFDATUM\",\"EFF DATE\",\"DATE PAID\",\"TRANSMMDD\",\"RECEIVED BY US\",\"DUE DATE\","
    u"\"Dt. Contábil\",\"DATE POSTED\",\"Buchungsdatum\",\"Valutadatum\",\"VALUATIONDATE\","
    u"\"FECHAPROC\",\"FECHAVALOR\",\"FECHATRANS\",\"FECHAENTRADA\",\"Buchungstag\",\"取引日\",\"年月日\","
    u"\"Bokföringsdag\",\"Bokningsdag\"");

const QString kDateWords2 = QStringLiteral(
    u"\"DATE\",\"DATUM\",\"DIA\",\"Data Mov\",\"Data do\",\"data\",\"DATE DE\",\"BOKFDATUM\","
    u"\"OKFDATUM\",\"EFF\",\"TRANS\",\"FECHA\",\"MMDD\",\"EFFECT\",\"Txn\",\"DtContábil\","
    u"\"COMPLETION TIME\"");

const QString kDateWords3 = QStringLiteral(
    u"\"DATE\",\"DATUM\",\"DIA\",\"Data Mov\",\"Data do\",\"DATE DE\",\"BOKFDATUM\",\"OKFDATUM\","
    u"\"TRANSACTION DATE\",\"Data Valuta\",\"FECHA\",\"MMDD\",\"TANGGAL\",\"Buchungsdatum\","
    u"\"Valutadatum\",\"COMPLETION TIME\",\"Buchungstag\",\"取引日\",\"年月日\",\"Bokföringsdag\",\"Bokningsdag\"");

const QString kDateRefusals = QStringLiteral(
    u"\"\",\"CHARGES\",\"DEBIT\",\"WITHDRAWAL\",\"WTHDRAWAL\",\"WITHDRAWN\",\"MONEY OUT\","
    u"\"SUBTRACT\",\"FROM YOUR\",\"PAYMENT\",\"Retrait\",\"PAID OUT\",\"Subtractions\",\"DÉBIT\","
    u"\"ChequesDebits\",\"CHEQUE DEBIT\",\"saídas\",\"débitos\",\"Débit\",\"CARGOS\",\"DEBIT AMOUNT\","
    u"\"USCITE\",\"DEBITS\",\"MONTO DEL RETIRO\",\"RETIRO\",\"CHEQUE/DEBIT\",\"DŽBITO\",\"D_BITO\","
    u"\"DBITO\",\"AMOUNT DEBIT\",\"Zahlung\",\"zurücktreten\",\"Расход\",\"soll\",\"Ausgabe\","
    u"\"subtract\",\"支払総額\",\"DÉBITO\",\"EXPENSE\",\"saídas\",\"PAYMENTS\",\"CREDIT\",\"DEPOSIT\","
    u"\"MONEY IN\",\"ADDED\",\"ADDITION\",\"TO YOUR\",\"RECEIPT\",\"Dépôt\",\"PAID IN\",\"CRÉDITO\","
    u"\"DepositsCredits\",\"DEPOSIT CREDIT\",\"entrada\",\"créditos\",\"Crédit\",\"CRÉDIT\","
    u"\"ABONOS\",\"CREDIT AMOUNT\",\"ENTRATE\",\"CREDITS\",\"MONTO DEL DEPOSITO\",\"DEPOSIT/CREDIT\","
    u"\"Dépôt\",\"entradas\",\"Kredit\",\"CRŽDITO\",\"CR_DITO\",\"CRDITO\",\"Credit Amount\","
    u"\"Amount credit\",\"paid in\",\"money in\",\"Deposit\",\"Приход\",\"amount added\",\"CRÉDITO\","
    u"\"AMOUNT\",\"transaksiebedrag\",\"Valor\",\"Bedrag\",\"MONTANT\",\"TRANSACTION AMOUNT\","
    u"\"BELOPP\",\"Připsáno\",\"Cantidad\",\"TRANS AMOUNT\",\"MONTANT\",\"menge\",\"wert\",\"net\","
    u"\"MUTASI\",\"量\",\"Betrag\",\"USD\",\"Movimento\",\"BALANCE\",\"SOLDE\",\"saldo\","
    u"\"RESULTING BALANCE\",\"STATEMENT BALANCE\",\"ANCIEN SOLDE\",\"BOOKED BALANCE\",\"NEWBALANCE\","
    u"\"ACCOUNTBALANCE\"");

const QString kMoneyInWords = QStringLiteral(
    u"\"PAYMENTS\",\"CREDIT\",\"DEPOSIT\",\"MONEY IN\",\"ADDED\",\"ADDITION\",\"TO YOUR\",\"RECEIPT\","
    u"\"Dépôt\",\"PAID IN\",\"CRÉDITO\",\"DepositsCredits\",\"DEPOSIT CREDIT\",\"entrada\","
    u"\"créditos\",\"Crédit\",\"CRÉDIT\",\"ABONOS\",\"CREDIT AMOUNT\",\"ENTRATE\",\"CREDITS\","
    u"\"MONTO DEL DEPOSITO\",\"DEPOSIT/CREDIT\",\"Dépôt\",\"entradas\",\"Kredit\",\"CRŽDITO\","
    u"\"CR_DITO\",\"CRDITO\",\"Credit Amount\",\"Amount credit\",\"paid in\",\"money in\",\"Deposit\","
    u"\"Приход\",\"amount added\",\"CRÉDITO\",\"eingehend\",\"預入\",\"預り\",\"入金\"");

// "Haben" names the money-in column only as the whole name ("Guthaben" is a balance).
const QString kMoneyInExactWords = kMoneyInWords + QStringLiteral(u",\"Haben\"");

const QString kMoneyOutWords = QStringLiteral(
    u"\"CHARGES\",\"DEBIT\",\"WITHDRAWAL\",\"WTHDRAWAL\",\"WITHDRAWN\",\"MONEY OUT\",\"SUBTRACT\","
    u"\"FROM YOUR\",\"PAYMENT\",\"Retrait\",\"PAID OUT\",\"Subtractions\",\"DÉBIT\",\"ChequesDebits\","
    u"\"CHEQUE DEBIT\",\"saídas\",\"débitos\",\"Débit\",\"CARGOS\",\"DEBIT AMOUNT\",\"USCITE\","
    u"\"DEBITS\",\"MONTO DEL RETIRO\",\"RETIRO\",\"CHEQUE/DEBIT\",\"DŽBITO\",\"D_BITO\",\"DBITO\","
    u"\"AMOUNT DEBIT\",\"Zahlung\",\"zurücktreten\",\"Расход\",\"soll\",\"Ausgabe\",\"subtract\","
    u"\"支払総額\",\"DÉBITO\",\"EXPENSE\",\"saídas\",\"ausgehend\",\"引出\",\"支払\",\"出金\"");

const QString kAmountWords = QStringLiteral(
    u"\"AMOUNT\",\"transaksiebedrag\",\"Valor\",\"Bedrag\",\"MONTANT\",\"TRANSACTION AMOUNT\","
    u"\"BELOPP\",\"Připsáno\",\"Cantidad\",\"TRANS AMOUNT\",\"MONTANT\",\"menge\",\"wert\",\"net\","
    u"\"MUTASI\",\"量\",\"Betrag\",\"USD\",\"Movimento\",\"EUR\",\"GBP\",\"CAD\",\"AUD\",\"USD\","
    u"\"NZD\",\"BRL\",\"AED\",\"入出金\",\"金額\",\"Сумма\",\"Összeg\"");

const QString kCheckWords = QStringLiteral(
    u"\"CHECK\",\"CHEQUE\",\"SERIAL NO\",\"SERIAL\",\"SERIAL NO\",\"Nr. Doc.\",\"NUMBER\","
    u"\"CHECK NO.\",\"CHECK NUMBER\",\"chkref\",\"docnum\",\"Schecknummer\",\"Numéro de mouvement\","
    u"\"Nœmero de Referencia\",\"Nmero de Referencia\",\"N_mero de Referencia\",\"Dcto\","
    u"\"Instrument No\",\"DRAFTNUMBER\",\"CK NUM\",\"CHECKNBR\"");

const QString kCheckRefusals = QStringLiteral(
    u"\"VENDOR\",\"account #\",\"account number\",\"acc. #\",\"acc. number\",\"acct. number\","
    u"\"accountnumber\"");

const QString kMemoWords = QStringLiteral(
    u"\"DETAILS\",\"DESCRIPTION\",\"MEMO\",\"NARRATIVE\",\"Merchant Name\",\"SOURCE\",\"LOCATION\","
    u"\"TRANSACTION\",\"beskrywing\",\"HISTÓRICO\",\"Histórico\",\"PARTICULARS\",\"Descrição\","
    u"\"ACTIVITY DESCRIPTION\",\"Payment type and details\",\"Payments Credits\","
    u"\"Purchases Cash Advances\",\"Favorecido\",\"DESCRIPTION DE L'OPÉRATION\",\"Omschrijving\","
    u"\"Libell\",\"Destination\",\"MERCHANT NAME OR TRANSACTION DESCRIPTION\",\"eskrivning\",\"TEXT\","
    u"\"DESCRIZIONE\",\"Popis transakce\",\"Descripción\",\"PAYMENT PURPOSE\",\"ACTIVITY\","
    u"\"Transaktion\",\"TRANSACTION DESCRIPTION\",\"DETAIL\",\"ADDITIONAL\",\"Lançamento\","
    u"\"KETERANGAN\",\"NOM\",\"DESC\",\"Buchungstext\",\"Opération\",\"DETAILS\",\"DESCRIPTION\","
    u"\"MEMO\",\"NARRATIVE\",\"Merchant Name\",\"SOURCE\",\"LOCATION\",\"TRANSACTION\",\"beskrywing\","
    u"\"eskrivning\",\"HISTÓRICO\",\"PARTICULARS\",\"ACTIVITY DESCRIPTION\","
    u"\"Payment type and details\",\"Nome do\",\"Favorecido\",\"Libell\","
    u"\"Merchant Name or Transaction Description\",\"TEXT\",\"DESCRIZIONE\",\"Descripción\","
    u"\"DESCRIPCION\",\"ACTIVITY\",\"DESCRIÇÃO\",\"Transaktion\",\"Lançamento\",\"descrição\","
    u"\"Verwendungszweck\",\"摘要\",\"内容\",\"Paaiškinimai\"");

const QString kPayeeWords = QStringLiteral(
    u"\"payee\",\"name\",\"VENDOR NAME\",\"vendor\",\"Naam\",\"Empfaenger\",\"Beguenstigter\","
    u"\"Zahlungspflichtiger\",\"merchant\",\"Transaktion\",\"Gavėjas\",\"Empfänger\",\"Begünstigter\","
    u"\"Auftraggeber\",\"Beneficiary\",\"Counterparty\",\"Tegenrekeninghouder\",\"Tegenpartij\","
    u"\"protiúčtu\",\"Partner\",\"Mottagare\"");

// Names of a column that holds the payer (the payee of money in) and of one that holds the
// recipient (the payee of every other row), in a statement that has both.
const QString kPayerWords = QStringLiteral(
    u"\"PAYER\",\"Zahlungspflichtige\",\"Betalare\",\"Auftraggeber\"");
const QString kRecipientWords = QStringLiteral(
    u"\"PAYEE\",\"RECIPIENT\",\"Empfänger\",\"Empfaenger\",\"Begünstigter\",\"Beguenstigter\","
    u"\"Beneficiary\",\"Mottagare\"");

const QString kBalanceWords = QStringLiteral(
    u"\"BALANCE\",\"SOLDE\",\"saldo\",\"RESULTING BALANCE\",\"STATEMENT BALANCE\",\"ANCIEN SOLDE\","
    u"\"BOOKED BALANCE\",\"NEWBALANCE\",\"ACCOUNTBALANCE\",\"残高\"");

const QString kCurrencyWords = QStringLiteral(
    u"\"CCY\",\"Currency\",\"MONEDA\",\"DEVISE\",\"Валюта\"");

const QString kAccountNameWords = QStringLiteral(
    u"\"APACCOUNT\",\"account name\",\"acct. name\",\"acc. name\",\"account\",\"Nom du compte\","
    u"\"accountname\"");

const QString kCategoryWords = QStringLiteral(
    u"\"CATEGORY\",\"Ledger\",\"CODE\",\"Kategori\"");

const QString kTagWords = QStringLiteral(
    u"\"TAG\"");

const QString kAccountTypeWords = QStringLiteral(
    u"\"ACCOUNT TYPE\",\"Тип счета\"");

const QString kAddressWords = QStringLiteral(
    u"\"ADDRESS\"");

const QString kBankIDWords = QStringLiteral(
    u"\"BANKID\"");

const QString kGrossWords = QStringLiteral(
    u"\"GROSS\"");

const QString kFeeWords = QStringLiteral(
    u"\"FEE\"");

const QString kFlagColumnWords = QStringLiteral(
    u"\"TRANSACTIONTYPE\",\"CRDR\",\"DRCR\",\"CrŽditoDŽbito\",\"CrditoDbito\",\"Cr_ditoD_bito\","
    u"\"DEBITCREDIT\",\"DEBITCREDITFLAG\",\"TYPE\",\"BAICODE\"");

const QString kClearedWords = QStringLiteral(
    u"\"CLEARED\",\"RECONCILED\"");

const QString kReferenceWords = QStringLiteral(
    u"\"FITID\",\"Reference ID\",\"Transaction ID\",\"Reference\",\"Ref\",\"Референс\",\"Referenz\","
    u"\"REFERENCIA\",\"REF\"");

const QString kReimbursedWords = QStringLiteral(
    u"\"reimbursed\"");

const QString kInvestmentActionWords = QStringLiteral(
    u"\"investmentaction\",\"action\"");

const QString kPriceWords = QStringLiteral(
    u"\"price\",\"COURS\",\"unit value\"");

const QString kSecurityNameWords = QStringLiteral(
    u"\"security name\",\"symbol\",\"fund\",\"investment option\",\"security\"");

const QString kQuantityWords = QStringLiteral(
    u"\"quantity\",\"qty\",\"shares\",\"QUANTITE\",\"UNITS\"");

const QString kCommissionWords = QStringLiteral(
    u"\"commission\",\"fees\"");

const QString kTransferredWords = QStringLiteral(
    u"\"transferred\"");

const QString kInvItemWords = QStringLiteral(
    u"\"ITEM\"");

const QString kTickerWords = QStringLiteral(
    u"\"TICKER\",\"SYMBOL\"");

const QString kCategoryRefusals = QStringLiteral(
    u"\"ITEM\"");

// Names of a value-date column (the day the bank values the money, not the day of the
// transaction).
const QString kValueDateWords = QStringLiteral(
    u"\"VALUTA\",\"VALUE\",\"VALUATION\",\"WERTSTELLUNG\",\"RENTEDATUM\",\"FECHAVALOR\"");

// Words that name the account (an amount in the account's own currency).
const QString kAccountWords = QStringLiteral(
    u"\"ACCOUNT\",\"KONTO\",\"СЧЕТ\",\"СЧЁТ\",\"COMPTE\",\"CUENTA\",\"CONTO\",\"REKENING\"");

const QString kBalanceTotalWords = QStringLiteral(
    u"\"START BALANCE\",\"CLOSING TOTAL\",\"TOTAL OF\",\"SUBTOTAL\",\"SALDO AWAL\",\"SALDO AKHIR\","
    u"\"CLOSING BALANCE\",\"NEW BALANCE\",\"OPENING BALANCE\",\"TOTALS YEAR\","
    u"\"BALANCE BROUGHT FORWARD\",\"Saldo oorgebring\",\"Average credit balance\",\"SALDO ANTERIOR\","
    u"\"SALDO INICIAL\",\"Openingsaldo\",\"Afsluitingsaldo\",\"BALANCE FORWARD\",\"TOTALS\","
    u"\"TOTAL WITHDRAWALS\",\"TOTAL DEPOSITS\",\"NET AMOUNT ACTIVITY\",\"CLOSING TOTALS\","
    u"\"TOTAL CHECKS\",\"TOTAL CHECKS PAID\",\"Votre ancien solde\",\"Votre nouveau solde\","
    u"\"TOTAL PAYMENT ACTIVITY\",\"TOTAL PURCHASE ACTIVITY\",\"TOTAL CHECKS PAID\","
    u"\"Total des opérations\",\"Nouveau solde\",\"TOTAL TRANSACTIONS THIS\",\"TOTAL OTHER\","
    u"\"SALDO INIZIALE\",\"SALDO FINALE\",\"TOTAL ATM\",\"Zůstatek\",\"ALANCE\",\"MINIMUM DUE\","
    u"\"PLEASE PAY AT LEAST\",\"OPEN BALANCE\",\"CLOSE BALANCE\",\"RESULTS TOTAL\","
    u"\"TOTAL TRANSACTIONS FOR\",\"TOTAL PURCHASES\",\"NET AMOUNT OF MONTHLY\",\"CLOSING BALANCE\","
    u"\"LESSTHAN\",\"TOTAL DEBITS\",\"TOTAL CREDITS\",\"TOTAL INTEREST\",\"TOTAL DEPOSIT\","
    u"\"TOTAL WITH\",\"TOTAL CHAR\",\"TOTAL PAY\",\"TOTAL EL\",\"TOTAL ADD\",\"TOTAL SUB\","
    u"\"TOTAL NEW\",\"TOTAL CHE\",\"TOTAL ATM\",\"TOTAL FEE\",\"TOTAL DES\"");

// A memo that is exactly one of these words (or TURNOVER, or TOTAL alone) marks a balance
// or total line, whatever its amount.
const QString kBalanceLineWords = kBalanceTotalWords + QStringLiteral(u",\"TURNOVER\"")
    + QStringLiteral(u",\"TOTAL\"")
    + QStringLiteral(u",\"Likutis pradžiai\",\"Likutis pabaigai\",\"Apyvarta\"");

// Flag values of a debit/credit column; a value counts when it, followed by a comma,
// occurs anywhere in the text.
const QString kFlagWordText = QStringLiteral(u"CRDITO,DBITO,CRŽDITO,DŽBITO,DÉBIT,CRÉDIT,DEBIT,CREDIT,CHARGE,CR,DR,KREDIT,D,BIJ,AF,CRÉDITO,DÉBITO,CHK,DEP,C,");
const QString kCurrencyCodeText = QStringLiteral(u"EUR,USD,CAD,AUD,GBP,");
const QString kDebitValues = QStringLiteral(u",DIRECT DEBIT,DEBIT,DR,DB,D,0,AF,DŽBITO,D_BITO,DBITO,DÉBITO,CHK,");
const QString kCreditValues = QStringLiteral(u",CREDIT,CR,KREDIT,C,1,BIJ,CRŽDITO,CR_DITO,CRDITO,CRÉDITO,DEP,");

// ---- module state -----------------------------------------------------------------------

bool gNoBodyDetection = false;
std::unique_ptr<rtl::TStringList> gSeparators;

const QChar kQuote = u'"';

QString FieldName(int oneBasedColumn) { return QStringLiteral("Field") + QString::number(oneBasedColumn); }

// Quote state of a record read with the CSV rules: a quote opens a quoted field only at the
// start of a field (blanks before it allowed); inside, a doubled quote is a literal quote.
struct TQuoteState {
    bool inQuotes = false;
    bool atFieldStart = true;

    void Feed(const QString &text, QChar separator)
    {
        const int n = int(text.size());
        for (int i = 0; i < n; ++i) {
            const QChar c = text[i];
            if (inQuotes) {
                if (c == kQuote) {
                    if (i + 1 < n && text[i + 1] == kQuote)
                        ++i;
                    else
                        inQuotes = false;
                }
            } else if (c == separator) {
                atFieldStart = true;
            } else if (c == kQuote && atFieldStart) {
                inQuotes = true;
                atFieldStart = false;
            } else if (c.unicode() > 32) {
                atFieldStart = false;
            }
        }
    }
};

// True when the whole line is one quoted field: it opens with a quote and the quote that
// closes it (every inner quote being doubled) is the line's last character.
bool IsOneQuotedRecord(const QString &line)
{
    const int n = int(line.size());
    if (n < 2 || line[0] != kQuote)
        return false;
    for (int i = 1; i < n; ++i) {
        if (line[i] != kQuote)
            continue;
        if (i + 1 < n && line[i + 1] == kQuote) {
            ++i;
            continue;
        }
        return i == n - 1;
    }
    return false;
}

} // namespace

bool AllEmpty(const QStringList &cells)
{
    for (const QString &c : cells)
        if (!c.isEmpty())
            return false;
    return true;
}

namespace {

bool IsFlagWord(const QString &v) { return !v.isEmpty() && kFlagWordText.contains(v + u','); }


// 1-based position of the first `c` in s, 0 when absent.
int PosOf(QChar c, const QString &s) { return int(s.indexOf(c)) + 1; }

void ExtendRow(QStringList &row, qsizetype width)
{
    while (row.size() < width)
        row.append(QString());
}

} // namespace

// An amount cell of a row: the conversion's value when its size is within the amount limit.
// The conversion bounds only the signed value from above; a row's amount that is turned
// positive (debit and credit columns, a credit flag) must not exceed the limit either.
bool TryConvertRowAmount(const QString &cell, double &value)
{
    if (!TAmountHelper::TryConvertAmount(cell, value, false))
        return false;
    if (qAbs(value) <= TAmountHelper::MaxAmount)
        return true;
    value = 0;
    return false;
}

// What a flag cell says: 1 debit, 2 credit, 0 neither (decided later from the amount's
// sign). The values are whole-value matches; a number of 400 or more is a debit code.
int FlagCellType(const QString &typeCell)
{
    const QString f = u',' + rtl::UpperCaseAscii(typeCell) + u',';
    int code = 0;
    if (kDebitValues.contains(f))
        return 1;
    if (rtl::TryStrToInt(typeCell, code) && code >= 400)
        return 1;
    if (kCreditValues.contains(f))
        return 2;
    return 0;
}

// ---- layout record ----------------------------------------------------------------------

TCSVConfig GetNewCSVConfig()
{
    TCSVConfig c;
    c.CHasHeader = true;
    c.StartLine = 1;
    c.CFieldSeparator = rtl::FormatSettings().ListSeparator;
    c.CDateFormat = TDateHelper::GetCurrentDateFormat();
    c.ReadyWithoutReview = false;
    return c;
}

TCSVConfig GetNewCSVConfig(const TCSVConfig &config)
{
    TCSVConfig c = GetNewCSVConfig();
    c.StartLine = config.StartLine;
    c.CFieldSeparator = config.CFieldSeparator;
    c.CHasHeader = config.CHasHeader;
    c.CDateFormat = config.CDateFormat;
    return c;
}

int FirstDataRow(const TCSVConfig &config)
{
    int first = config.CHasHeader ? 1 : 0;
    if (config.StartLine > 1)
        first = config.StartLine - 1 + (config.CHasHeader ? 1 : 0);
    return first;
}

namespace {

#define MOXWELL_FIELD(member) #member, &TCSVConfig::member

const TLayoutField kLayoutFields[] = {
    {MOXWELL_FIELD(DateField), {&kDateWords1, &kDateWords2, &kDateWords3}, &DateColumnIndex},
    {MOXWELL_FIELD(MemoField), &kMemoWords, &MemoColumnIndex},
    {MOXWELL_FIELD(CheckField), &kCheckWords, &CheckNumColumnIndex},
    {MOXWELL_FIELD(AmountField), &kAmountWords, &AmountColumnIndex},
    {MOXWELL_FIELD(AmountInField), {&kMoneyInExactWords, &kMoneyInWords, &kMoneyInWords}, &DepositColumnIndex},
    {MOXWELL_FIELD(AmountOutField), &kMoneyOutWords, &WithdrawalColumnIndex},
    {MOXWELL_FIELD(ReferenceField), &kReferenceWords, nullptr},
    {MOXWELL_FIELD(Reference2Field), {}, nullptr},
    {MOXWELL_FIELD(AccountField), &kAccountNameWords, &AccountNameColumnIndex},
    {MOXWELL_FIELD(AccountIDField), {}, nullptr},
    {MOXWELL_FIELD(AccountTypeField), &kAccountTypeWords, &AccountTypeColumnIndex},
    {MOXWELL_FIELD(AddressField), &kAddressWords, &AddressColumnIndex},
    {MOXWELL_FIELD(CategoryField), &kCategoryWords, &CategoryColumnIndex},
    {MOXWELL_FIELD(TagField), &kTagWords, &TagsColumnIndex},
    {MOXWELL_FIELD(ClassField), {}, nullptr},
    {MOXWELL_FIELD(IIFTypeField), {}, nullptr},
    {MOXWELL_FIELD(Memo2Field), {}, nullptr},
    {MOXWELL_FIELD(ClearedField), &kClearedWords, &ClearedColumnIndex},
    {MOXWELL_FIELD(ReimbursedField), &kReimbursedWords, &ReimburseColumnIndex},
    {MOXWELL_FIELD(InvestmentActionField), &kInvestmentActionWords, &InvestmentActionColumnIndex},
    {MOXWELL_FIELD(SecurityNameField), &kSecurityNameWords, &SecurityNameColumnIndex},
    {MOXWELL_FIELD(PriceField), &kPriceWords, &PriceColumnIndex},
    {MOXWELL_FIELD(QuantityField), &kQuantityWords, &QuantityColumnIndex},
    {MOXWELL_FIELD(CommissionField), &kCommissionWords, &CommissionColumnIndex},
    {MOXWELL_FIELD(AmountTransferredField), &kTransferredWords, nullptr},
    {MOXWELL_FIELD(CurrencyField), &kCurrencyWords, nullptr},
    {MOXWELL_FIELD(BankIDField), &kBankIDWords, nullptr},
    {MOXWELL_FIELD(ColumnTypeField), &kFlagColumnWords, &DebitCreditColumnIndex},
    // A gross and a fee column found together become the first two split parts.
    {MOXWELL_FIELD(Split1Field), &kGrossWords, &Split1ColumnIndex},
    {MOXWELL_FIELD(Split2Field), &kFeeWords, &Split2ColumnIndex},
    {MOXWELL_FIELD(Split3Field), {}, &Split3ColumnIndex},
    {MOXWELL_FIELD(Split4Field), {}, &Split4ColumnIndex},
    {MOXWELL_FIELD(Split5Field), {}, nullptr},
    {MOXWELL_FIELD(Split6Field), {}, nullptr},
    {MOXWELL_FIELD(Split7Field), {}, nullptr},
    {MOXWELL_FIELD(Split8Field), {}, nullptr},
    {MOXWELL_FIELD(BalanceField), &kBalanceWords, nullptr},
    {MOXWELL_FIELD(NameField), &kPayeeWords, &PayeeColumnIndex},
    {MOXWELL_FIELD(PayerField), &kPayerWords, nullptr},
    {MOXWELL_FIELD(NameTypeField), {}, nullptr},
    {MOXWELL_FIELD(EntryField), {}, nullptr},
    {MOXWELL_FIELD(AdjustmentField), {}, nullptr},
    {MOXWELL_FIELD(BillableField), {}, nullptr},
    {MOXWELL_FIELD(DescriptionField), {}, nullptr},
    {MOXWELL_FIELD(NotesField), {}, nullptr},
    {MOXWELL_FIELD(ParentAccountNameField), {}, nullptr},
    {MOXWELL_FIELD(ParentAccountIDField), {}, nullptr},
    {MOXWELL_FIELD(ParentAccountTypeField), {}, nullptr},
    {MOXWELL_FIELD(ParentClassField), {}, nullptr},
    {MOXWELL_FIELD(InvItemFIeld), &kInvItemWords, nullptr},
    {MOXWELL_FIELD(TickerField), &kTickerWords, nullptr},
};

#undef MOXWELL_FIELD

} // namespace

std::span<const TLayoutField> LayoutFields() { return kLayoutFields; }

void GetConfigStrings(const TCSVConfig &c, QStringList &list)
{
    for (const TLayoutField &field : kLayoutFields)
        if (!(c.*field.Member).isEmpty())
            list.append(c.*field.Member);
}

void RenameConfigColumns(TCSVConfig &config, const rtl::TStringList &from, const rtl::TStringList &to)
{
    for (const TLayoutField &field : kLayoutFields) {
        QString &name = config.*field.Member;
        if (name.isEmpty())
            continue;
        const int i = from.IndexOf(name);
        if (i >= 0 && i < to.size())
            name = to.at(i);
    }
}

// ---- module state -----------------------------------------------------------------------

void SetNoBodyDetection(bool value) { gNoBodyDetection = value; }

bool NoBodyDetection() { return gNoBodyDetection; }

rtl::TStringList &Separators()
{
    if (!gSeparators) {
        gSeparators = std::make_unique<rtl::TStringList>();
        gSeparators->append(QStringLiteral(","));
        gSeparators->append(QStringLiteral("\t"));
        gSeparators->append(QStringLiteral(";"));
        gSeparators->append(QStringLiteral("|"));
    }
    return *gSeparators;
}

rtl::TStringList &SeparatorsWithCurrent(QChar current)
{
    rtl::TStringList &list = Separators();
    const QString s(current);
    const int i = list.IndexOfExact(s);
    if (i > 0)
        list.removeAt(i);
    if (i != 0)
        list.insert(0, s);
    return list;
}

void CSVParserFinalize()
{
    gSeparators.reset();
    gNoBodyDetection = false;
}

// ---- line preparation -------------------------------------------------------------------

namespace {

// The part of a line that the split reads, seen in place: the line without the characters
// up to U+0020 at its ends, but never the separator itself (a TAB or blank separator at the
// edge of a line stands for an empty first or last field); and of a line that is one quoted
// text holding a separator and no other quote, the text inside the quotes.
QStringView SplitText(QStringView line, QChar separator)
{
    qsizetype first = 0;
    qsizetype last = line.size();
    while (first < last && line[first].unicode() <= 32 && line[first] != separator)
        ++first;
    while (last > first && line[last - 1].unicode() <= 32 && line[last - 1] != separator)
        --last;
    QStringView s = line.sliced(first, last - first);
    if (s.size() >= 2 && s.front() == kQuote && s.back() == kQuote) {
        const QStringView inner = s.sliced(1, s.size() - 2);
        if (inner.contains(separator) && !inner.contains(kQuote))
            s = inner;
    }
    return s;
}

} // namespace

int CountCSVFields(QStringView line, QChar separator)
{
    // The split's own steps, counted: the line's edges trimmed (never the separator itself),
    // a line that is one quoted text holding a separator and no other quote unwrapped, a
    // no-break space read as a blank; then a field ends at each separator outside quotes, a
    // quote inside quotes followed by another is one literal quote, and the line's end closes
    // the last field unless a separator was its last character. A line whose last character
    // is a separator (seen as the split sees it) adds one empty field more.
    const qsizetype L = line.size();
    const QStringView s = SplitText(line, separator);
    const char16_t sep = separator.unicode();
    auto seen = [](char16_t u) { return u == 0x00A0 ? char16_t(u' ') : u; };
    const qsizetype len = s.size();
    const char16_t *text = s.utf16();
    int count = 0;
    bool inQuotes = false;
    bool endedBySeparator = false;
    for (qsizetype i = 0; i < len; ++i) {
        const char16_t u = seen(text[i]);
        if (u == u'"') {
            if (inQuotes && i + 1 < len && text[i + 1] == u'"')
                ++i;
            else
                inQuotes = !inQuotes;
        } else if (u == sep && !inQuotes) {
            ++count;
            endedBySeparator = i == len - 1;
        }
    }
    if (L > 0 && (len < L || !endedBySeparator))
        ++count;
    if (L >= 1 && L <= len && seen(text[L - 1]) == sep)
        ++count;
    return count;
}

QChar GuessSeparator(const QStringList &lines, QChar current)
{
    if (lines.isEmpty())
        return current;
    // Only the number of fields counts here: the lines are not split, so no field is made
    // and no field is tried as a date (a line split under a wrong candidate can be one field
    // that looks like a date written with "-" or "/", "27.09.2024 10:00;Shop;-12.50" under
    // ",", which must not switch dotted dates off for the statement).
    const QStringList candidates = SeparatorsWithCurrent(current);
    const int count = int(qMin<qsizetype>(20, lines.size()));
    QChar best = current;
    int bestTotal = 0;
    bool haveBest = false;
    for (const QString &candidate : candidates) {
        if (candidate.isEmpty())
            continue;
        const QChar sep = candidate[0];
        int total = 0;
        for (int i = 0; i < count; ++i)
            total += CountCSVFields(rtl::ReplaceAll(lines[i], QStringLiteral("; ; ; ; ,"), QString()), sep);
        if (!haveBest || total > bestTotal) {
            haveBest = true;
            best = sep;
            bestTotal = total;
        }
    }
    return best;
}

bool TakeAnotherLine(const QString &line) { return (line.count(kQuote) % 2) == 1; }

QString DeQuote(const QString &line)
{
    const int n = int(line.size());
    if (n < 4 || line[0] != kQuote || line[n - 1] != kQuote || line[n - 2] != kQuote || line[n - 3] != kQuote)
        return line;
    // Only a line that is one quoted record as a whole is unwrapped; an ordinary line whose
    // first field is quoted and whose last field ends in an escaped quote is left alone.
    if (!IsOneQuotedRecord(line))
        return line;
    const QString inner = line.mid(1, n - 2);
    QString out;
    out.reserve(inner.size());
    for (int i = 0; i < inner.size(); ++i) {
        out.append(inner[i]);
        if (inner[i] == kQuote && i + 1 < inner.size() && inner[i + 1] == kQuote)
            ++i;
    }
    return out;
}

void NormalizeLines(QStringList &lines, QChar separator)
{
    // A record whose quoted field runs over a line break is joined with the following lines
    // until the field closes. A quote that never closes (a stray inch mark, a broken export)
    // joins nothing: the lines stay as they are and no later line is joined either, so no
    // row is lost and the work stays linear in the size of the file.
    //
    // The records are written over the lines in place: a record is never written ahead of
    // the lines it is made of. A line without a quote is its own record as it stands (it is
    // neither one quoted record nor opens a quoted field).
    const int n = int(lines.size());
    bool joinsAllowed = true;
    int kept = 0;
    int i = 0;
    while (i < n) {
        const QString &line = std::as_const(lines)[i];
        if (!rtl::ContainsChar(line, kQuote.unicode())) {
            if (kept != i)
                lines[kept] = line;
            ++kept;
            ++i;
            continue;
        }
        QString cur = line;
        int next = i + 1;
        for (;;) {
            cur = DeQuote(cur);
            if (!joinsAllowed || next >= n)
                break;
            TQuoteState state;
            state.Feed(cur, separator);
            if (!state.inQuotes)
                break;
            int j = next;
            bool closed = false;
            for (; j < n; ++j) {
                state.Feed(QStringLiteral(" "), separator);
                state.Feed(lines[j], separator);
                if (!state.inQuotes) {
                    closed = true;
                    break;
                }
            }
            if (!closed) {
                joinsAllowed = false;
                break;
            }
            qsizetype size = cur.size();
            for (int k = next; k <= j; ++k)
                size += 1 + lines[k].size();
            QString joined;
            joined.reserve(size);
            joined.append(cur);
            for (int k = next; k <= j; ++k) {
                joined.append(u' ');
                joined.append(lines[k]);
            }
            cur = joined;
            next = j + 1;
        }
        lines[kept++] = std::move(cur);
        i = next;
    }
    if (kept < n)
        lines.resize(kept);
}

void TrimStrings(QStringList &lines)
{
    qsizetype k = 0;
    while (k < lines.size() && rtl::Trim(lines[k]).isEmpty())
        ++k;
    if (k > 0)
        lines.erase(lines.begin(), lines.begin() + k);
}

QChar PrepareLines(QStringList &lines)
{
    const QChar separator = GuessSeparator(lines, rtl::FormatSettings().ListSeparator);
    NormalizeLines(lines, separator);
    TrimStrings(lines);
    return separator;
}

bool IsDelimitedTable(const QStringList &lines, QChar separator)
{
    QStringList fields;
    int width = -1;
    int seen = 0;
    for (const QString &line : lines) {
        if (seen == 20)
            break;
        if (rtl::Trim(line).isEmpty())
            continue;
        ++seen;
        ParseCSVLine(line, fields, separator);
        if (width == -1)
            width = int(fields.size());
        if (int(fields.size()) != width || width < 3)
            return false;
    }
    return seen > 0;
}

void ApplyTxtGapRule(QStringList &lines, QChar separator)
{
    if (separator != u'\t' && IsDelimitedTable(lines, separator))
        return;
    static const QString patterns[2] = {QStringLiteral("  "), QStringLiteral(" $")};
    for (QString &line : lines) {
        if (line.contains(u'\t'))
            continue;
        QString s = line;
        bool changed = false;
        for (const QString &pattern : patterns) {
            int p = 1;
            for (;;) {
                p = rtl::PosEx(pattern, s, p);
                if (p == 0)
                    break;
                if (p > 1 && s.at(p - 2) != u' ' && s.at(p - 2) != u'\t') {
                    s[p - 1] = u'\t';
                    changed = true;
                    p += 2;
                } else {
                    p += 1;
                }
            }
        }
        if (changed)
            line = s;
    }
}

namespace {

// Whether the text holds a "/" or a "-", in one pass.
bool HasSlashOrDash(QStringView s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c == u'/' || c == u'-'; });
}

// Puts the text of `view` into `target`, into the buffer it holds when no other text shares
// that buffer and it is large enough: a list of fields filled row after row makes no new
// text for a field that no row kept.
void SetField(QString &target, QStringView view)
{
    if (target.isDetached() && target.capacity() >= view.size() && !view.isEmpty()) {
        if (target.size() != view.size())  // a column's cells are often of one length
            target.resize(view.size());
        std::copy(view.begin(), view.end(), target.data());
    } else {
        target = view.toString();
    }
}

constexpr char16_t kNoBreakSpace = 0x00A0;

// Appends to `stops` the positions of the quotes and separators of the text, in order;
// false, at once, when the text holds a no-break space. Sixteen characters are compared at
// a time where the processor allows it, the last few of the text among them (copied out, so
// that nothing past its end is read): this walk covers every character of every line split.
bool FindStops(const QChar *text, qsizetype len, char16_t separator, QVarLengthArray<int, 64> &stops)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text);
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi16(short(u'"'));
    const __m128i sep = _mm_set1_epi16(short(separator));
    const __m128i nbsp = _mm_set1_epi16(short(kNoBreakSpace));
    // Sixteen characters from `q`, standing at `at` in the text, of which the first `count`
    // are the text's.
    auto block = [&](const char16_t *q, qsizetype at, qsizetype count) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q + 8));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(a, nbsp), _mm_cmpeq_epi16(b, nbsp))) != 0)
            return false;
        const __m128i sa = _mm_or_si128(_mm_cmpeq_epi16(a, quote), _mm_cmpeq_epi16(a, sep));
        const __m128i sb = _mm_or_si128(_mm_cmpeq_epi16(b, quote), _mm_cmpeq_epi16(b, sep));
        // One bit per character: the 16-bit results packed into bytes.
        quint32 mask = quint32(_mm_movemask_epi8(_mm_packs_epi16(sa, sb)));
        if (count < 16)
            mask &= (quint32(1) << count) - 1;
        for (; mask != 0; mask &= mask - 1)
            stops.append(int(at + qCountTrailingZeroBits(mask)));
        return true;
    };
    qsizetype i = 0;
    for (; i + 16 <= len; i += 16)
        if (!block(p + i, i, 16))
            return false;
    if (i == len)
        return true;
    // The last few characters padded with NUL, which is no quote and no no-break space; a NUL
    // separator found in the padding is not the text's.
    char16_t rest[16] = {};
    std::copy(p + i, p + len, rest);
    return block(rest, i, len - i);
#else
    for (qsizetype i = 0; i < len; ++i) {
        const char16_t u = p[i];
        if (u == kNoBreakSpace)
            return false;
        if (u == u'"' || u == separator)
            stops.append(int(i));
    }
    return true;
#endif
}

} // namespace

bool IsSignedNumberText(QStringView s)
{
    const qsizetype n = s.size();
    if (n < 2)
        return false;
    const bool leading = s.front() == u'-';
    const bool trailing = s.back() == u'-';
    if (leading == trailing)
        return false;
    const qsizetype b = leading ? 1 : 0;
    const qsizetype e = leading ? n : n - 1;
    for (qsizetype i = b; i < e; ++i) {
        const char16_t c = s[i].unicode();
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u','))
            return false;
    }
    return true;
}

bool ParseCSVLine(const QString &lineGiven, QStringList &fields, QChar separator)
{
    // The line's text is held while the fields are written: the line may be one of them.
    const QString line = lineGiven;
    const int L = int(line.size());
    QStringView s = SplitText(line, separator);
    // The positions of the quotes and separators, found before any field is made. No-break
    // spaces are read as blanks: the text is copied only when it holds one.
    QVarLengthArray<int, 64> stops;
    QString fixed;
    if (!FindStops(s.data(), s.size(), separator.unicode(), stops)) {
        fixed = FixSpace(s.toString());
        s = fixed;
        stops.clear();
        FindStops(s.data(), s.size(), separator.unicode(), stops);
    }
    // The text whose whole a field may share: the line itself, or the copy made of it.
    const QString *whole = !fixed.isNull() ? &fixed : s.size() == L ? &line : nullptr;
    const int len = int(s.size());
    // Dots as date separators: only this split turns them off while it runs.
    bool dots = TDateHelper::IsDotConsideredAsSeparator();
    // Room for every field at once: a line of very many fields is not copied again and
    // again as the list grows. (A short line has few fields.)
    if (len > 64 && fields.capacity() < stops.size() + 2)
        fields.reserve(stops.size() + 2);

    // The fields are written over those of the list from its start; what is left of the
    // list after the last field is dropped at the end.
    qsizetype count = 0;
    auto put = [&]() -> QString & {
        if (count < fields.size())
            return fields[count++];
        fields.append(QString());
        return fields[count++];
    };

    // A field is a part of the text as long as no quote occurs in it; from its first quote on,
    // its characters gather in a plain buffer. Its text is made once, when it is complete.
    const QChar *text = s.data();
    QVarLengthArray<QChar, 256> field;
    bool buffered = false;
    int fieldStart = 0;
    bool inQuotes = false;
    auto complete = [&](int end) {
        QStringView v = buffered ? QStringView(field.constData(), field.size())
                                 : QStringView(text + fieldStart, end - fieldStart);
        qsizetype b = 0;
        qsizetype e = v.size();
        while (b < e && v.at(b).unicode() <= 32)
            ++b;
        while (e > b && v.at(e - 1).unicode() <= 32)
            --e;
        v = v.mid(b, e - b);
        QString &f = put();
        if (v.size() > 2 && v.front() == kQuote && v.back() == kQuote) {
            QString q = v.toString();
            while (q.size() > 2 && q.front() == kQuote && q.back() == kQuote)
                q = q.mid(1, q.size() - 2);
            f = rtl::Trim(q);
        } else if (v.size() == len && !buffered && whole) {
            f = *whole;  // the whole text is the field: its text is shared, not copied
        } else if (!v.isEmpty()) {
            SetField(f, v);
        } else {
            f = QString();
        }
        field.clear();
        buffered = false;
        // The cheap tests first: only a field written with "/" or "-" is converted, and
        // never a signed amount (a statement's every debit).
        if (dots && HasSlashOrDash(f) && !IsSignedNumberText(f) && TDateHelper::IsDate(f, false)) {
            TDateHelper::ConsiderDotAsSeparator(false);
            dots = false;
        }
    };

    // The quotes and separators of the (possibly shortened) text in order; the characters
    // between them are kept as they are (once a field gathers its characters, from `taken`
    // on). A quote starts gathering; inside quotes a doubled quote is one quote and a
    // separator a plain character. A field is complete at a separator outside quotes and
    // once the line's original length is reached, that is after the text's last character
    // unless that was such a separator, and always when the text is shorter than the line.
    int taken = 0;
    bool endedBySeparator = false;
    for (const int i : stops) {
        if (i < taken)
            continue;  // the second quote of a doubled quote
        if (text[i] == kQuote) {
            if (buffered) {
                field.append(text + taken, i - taken);
            } else {
                field.append(text + fieldStart, i - fieldStart);
                buffered = true;
            }
            if (inQuotes && i + 1 < len && text[i + 1] == kQuote) {
                field.append(kQuote);
                taken = i + 2;
            } else {
                inQuotes = !inQuotes;
                taken = i + 1;
            }
        } else if (!inQuotes) {
            if (buffered)
                field.append(text + taken, i - taken);
            complete(i);
            endedBySeparator = i == len - 1;
            fieldStart = i + 1;
            taken = i + 1;
        }
    }
    if (buffered)
        field.append(text + taken, len - taken);
    if (L > 0 && (len < L || !endedBySeparator))
        complete(len);
    if (L >= 1 && L <= len && s.at(L - 1) == separator)
        put() = QString();
    if (fields.size() > count)
        fields.resize(count);
    return false;
}

QString ParseTypes(const QStringList &cells, const QString &emptyCode)
{
    const QString format = TDateHelper::GetCurrentDateFormat();
    const QChar decimal = rtl::FormatSettings().DecimalSeparator;
    QString result;
    for (const QString &raw : cells) {
        const QString cell = rtl::Trim(raw);
        try {
            if (cell.isEmpty()) {
                result += emptyCode;
                continue;
            }
            rtl::TDate d = 0;
            if (TDateHelper::ConvertDate(cell, d, format, 0)) {
                result += u'D';
                continue;
            }
            double v = 0;
            if (TAmountHelper::TryConvertAmount(cell, v, true)) {
                const bool whole = qAbs(v) < 9.0e15 && v == double(qint64(v));  // in range before the cast
                if (whole && !cell.contains(u'.') && (decimal == u'.' || !cell.contains(decimal)))
                    result += u'N';
                else
                    result += u'F';
                continue;
            }
            result += u'S';
        } catch (...) {
            result += u'S';
        }
    }
    return result;
}

namespace {

// Walks the names in order; at each name, every later name with the same key (letters a
// to z upper-cased, trimmed) gets its own position appended, which may give it the key of
// a name further on. The names of one key are kept as a chain through `next`, so each name
// is keyed once and moved only when it is renamed: time and memory in step with the names.
void MakeNamesDistinct(rtl::TStringList &names)
{
    const int n = int(names.size());
    if (n < 2)
        return;  // one name is distinct (and may be a whole long line: it is not copied)
    auto key = [&names](int i) { return rtl::Trim(rtl::UpperCaseAscii(names.at(i))); };
    QHash<QString, int> head;  // a key -> the last name that has it
    head.reserve(n);
    std::vector<int> next(size_t(n), -1);
    bool duplicates = false;
    auto push = [&](const QString &k, int i) {
        auto it = head.find(k);
        if (it == head.end()) {
            head.insert(k, i);
        } else {
            next[size_t(i)] = *it;
            *it = i;
            duplicates = true;
        }
    };
    for (int i = 0; i < n; ++i)
        push(key(i), i);
    if (!duplicates)
        return;
    for (int i = 0; i < n; ++i) {
        auto it = head.find(key(i));
        if (it == head.end())
            continue;
        int j = *it;
        head.erase(it);
        // The chain holds this name, the earlier ones of the key (whose turn is over) and the
        // later ones, which are renamed.
        while (j != -1) {
            const int following = next[size_t(j)];
            next[size_t(j)] = -1;
            if (j > i) {
                names[j] = names[j] + QString::number(j);
                push(key(j), j);
            }
            j = following;
        }
    }
}

} // namespace

bool GetHeader(const QStringList &lines, rtl::TStringList &header, const TCSVConfig &config)
{
    header.clear();
    const int S = config.StartLine == 0 ? 1 : config.StartLine;
    if (S < 1 || lines.size() < S)
        return false;
    ParseCSVLine(lines[S - 1], header, config.CFieldSeparator);
    for (int i = 0; i < header.size(); ++i)
        if (!config.CHasHeader || header[i].isEmpty())
            header[i] = FieldName(i + 1);
    if (lines.size() > S + 1) {
        QStringList next;
        ParseCSVLine(lines[S], next, config.CFieldSeparator);
        while (header.size() < next.size())
            header.append(FieldName(int(header.size()) + 1));
    }
    // Make duplicates distinct: a later name equal to an earlier one (letters a to z without
    // regard to case, trimmed) gets its own 0-based position appended. Later comparisons see
    // the changed names. Names made up without a header line are distinct already.
    if (config.CHasHeader)
        MakeNamesDistinct(header);
    return true;
}

bool CSVFieldByNameExists(const QString &name, const rtl::TStringList &header, const QStringList &row,
                          QString &value)
{
    value.clear();
    if (name.isEmpty())
        return false;
    const int i = header.IndexOf(name);
    if (i < 0)
        return false;
    if (i < row.size())
        value = rtl::Trim(row[i]);
    return true;
}

QString CSVFieldByName(const QString &name, const rtl::TStringList &header, const QStringList &row)
{
    QString value;
    CSVFieldByNameExists(name, header, row, value);
    return value;
}

// ---- layout detection -------------------------------------------------------------------

bool NormalizedStartsWith(const QString &value, const QString &word)
{
    // The characters the normalisation leaves out of an ASCII text: blanks and these marks.
    auto dropped = [](char16_t u) {
        switch (u) {
        case u' ': case u'(': case u')': case u':': case u'/': case u'$': case u'*': case u'&': case u'\\':
        case u'|': case u'.': case u'=': case u'-': case u'#': case u'\'': case u'`':
            return true;
        default:
            return false;
        }
    };
    const qsizetype n = word.size();
    qsizetype k = 0;
    for (const QChar c : value) {
        if (k == n)
            return true;
        const char16_t u = c.unicode();
        // Beyond ASCII, what upper-casing and the normalisation make of a character is left
        // to them.
        if (u >= 0x80)
            return TMatchHelper::Match(value, QLatin1Char('"') + word + QLatin1Char('"'), false, true);
        if (dropped(u))
            continue;
        if (rtl::UpperCaseAscii(QChar(u)) != word[k])
            return false;
        ++k;
    }
    return k == n;
}

int DetectBody(const QStringList &lines, QChar separator)
{
    if (gNoBodyDetection)
        return 0;
    int best = 0;
    int bestScore = 0;
    QString types;
    QStringList fields;
    QStringList previous;
    std::vector<QStringView> cells;
    // Only the start of a line decides these two tests: a line is not normalised whole.
    const QString openingBalance = QStringLiteral("OPENINGBALANCE");
    const QString total = QStringLiteral("TOTAL");
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (NormalizedStartsWith(line, openingBalance))
            continue;
        if (NormalizedStartsWith(line, total) && line.size() > 5 && (line[5] == u' ' || line[5] == u':'))
            continue;
        // The fields as views: of the line itself where the plain split takes it, else of the
        // full split's fields.
        if (!SplitPlainCSVLine(line, separator, cells)) {
            ParseCSVLine(line, fields, separator);
            cells.assign(fields.cbegin(), fields.cend());
        }
        if (i > 0 && types.isEmpty()) {
            ParseCSVLine(lines[i - 1], previous, separator);
            const QString previousTypes = ParseTypes(previous, QStringLiteral("E"));
            QStringList current;
            for (const QStringView cell : cells)
                current << cell.toString();
            types = ParseTypes(current, QStringLiteral("E"));
            if ((previousTypes.startsWith(QStringLiteral("ND")) || previousTypes.startsWith(QStringLiteral("SD")))
                && types.startsWith(u'D')) {
                best = i;
                continue;
            }
        }
        if (std::all_of(cells.cbegin(), cells.cend(), [](QStringView cell) {
                return std::all_of(cell.cbegin(), cell.cend(), [](QChar c) { return c.unicode() <= 32; });
            }))
            continue;
        int score = 0;
        for (const QStringView cell : cells) {
            if (cell.isEmpty())
                continue;
            const QString f = cell.toString();
            if (TDateHelper::IsDate(f, false) || TAmountHelper::isThisAmount(f)) {
                score = -1000;
                break;
            }
            // A label ("Closing date: 01/31/2021") disqualifies the line by the text after it;
            // otherwise a field with a colon scores like any other.
            const int colon = rtl::Pos(QStringLiteral(":"), f);
            if (colon > 0) {
                const QString rest = rtl::Trim(f.mid(colon));
                if (TDateHelper::IsDate(rest, false) || TAmountHelper::isThisAmount(rest)) {
                    score = -1000;
                    break;
                }
            }
            if (TMatchHelper::Match(f, kHeaderWords, false, false))
                ++score;
        }
        if (score > bestScore && score > 2) {
            best = i;
            bestScore = score;
        }
        if (i > 1000)
            break;
    }
    return best;
}

bool isWithHeader(const QStringList &lines, QChar separator, int StartLine)
{
    if (StartLine < 1 || lines.size() < StartLine)
        return false;
    const QString &line = lines[StartLine - 1];
    QString withoutSeparators = line;
    withoutSeparators.remove(separator);
    if (rtl::Trim(withoutSeparators).isEmpty())
        return false;
    QStringList fields;
    ParseCSVLine(line, fields, separator);
    for (const QString &f : fields) {
        if (f.isEmpty())
            continue;
        const QChar first = f.front();
        const QChar last = f.back();
        const bool firstNumeric = first == u'(' || first == u'-' || rtl::IsDigit(first);
        const bool lastNumeric = last == u'(' || last == u')' || last == u'-' || rtl::IsDigit(last);
        // A bracketed cell is a number ("(12.50)") only when it holds a digit: "(D/C)" is a name.
        if (firstNumeric && lastNumeric && (first != u'(' || std::any_of(f.cbegin(), f.cend(), rtl::IsDigit)))
            return false;
    }
    return true;
}

namespace {

enum TNameRole {
    rExcluded,
    rDate,
    rMoneyIn,
    rMoneyOut,
    rAmount,
    rCheck,
    rPayee,
    rMemo,
    rBalance,
    rCurrency,
    rAccountName,
    rCategory,
    rTag,
    rAccountType,
    rAddress,
    rBankID,
    rGross,
    rFee,
    rFlag,
    rCleared,
    rReference,
    rReimbursed,
    rInvestmentAction,
    rPrice,
    rSecurityName,
    rQuantity,
    rCommission,
    rTransferred,
    rInvItem,
    rTicker,
    rRoleCount
};

// The layout field each role fills, in role order; none for the excluded names.
constexpr QString TCSVConfig::*kRoleField[] = {
    nullptr, &TCSVConfig::DateField, &TCSVConfig::AmountInField, &TCSVConfig::AmountOutField,
    &TCSVConfig::AmountField, &TCSVConfig::CheckField, &TCSVConfig::NameField, &TCSVConfig::MemoField,
    &TCSVConfig::BalanceField, &TCSVConfig::CurrencyField, &TCSVConfig::AccountField, &TCSVConfig::CategoryField,
    &TCSVConfig::TagField, &TCSVConfig::AccountTypeField, &TCSVConfig::AddressField, &TCSVConfig::BankIDField,
    &TCSVConfig::Split1Field, &TCSVConfig::Split2Field, &TCSVConfig::ColumnTypeField, &TCSVConfig::ClearedField,
    &TCSVConfig::ReferenceField, &TCSVConfig::ReimbursedField, &TCSVConfig::InvestmentActionField,
    &TCSVConfig::PriceField, &TCSVConfig::SecurityNameField, &TCSVConfig::QuantityField,
    &TCSVConfig::CommissionField, &TCSVConfig::AmountTransferredField, &TCSVConfig::InvItemFIeld,
    &TCSVConfig::TickerField};
static_assert(std::size(kRoleField) == rRoleCount);

// The header words of a role in a pass of the guess by names (1, 2, later): its field's words.
const QString &RoleWords(int role, int pass)
{
    static const QString none;
    if (role == rExcluded)
        return kExcludedNames;
    if (role < 0 || role >= rRoleCount)
        return none;
    for (const TLayoutField &field : kLayoutFields) {
        if (field.Member == kRoleField[role]) {
            const QString *words = pass == 1 ? field.Words.First : pass == 2 ? field.Words.Second : field.Words.Later;
            return words ? *words : none;
        }
    }
    return none;
}

} // namespace

bool SplitPlainCSVLine(const QString &line, QChar separator, std::vector<QStringView> &cells, bool tryDates)
{
    cells.clear();
    // A quote, a no-break space (made a blank) and a blank or control separator (kept at
    // the edges of the line) each need the full split.
    const char16_t sep = separator.unicode();
    if (sep <= 32)
        return false;
    // One pass, the full split's own: the line declined, or the ends of its fields (before
    // blanks are trimmed from the line's edges, which hold no separator).
    QVarLengthArray<int, 64> stops;
    if (!FindStops(line.constData(), line.size(), sep, stops))
        return false;
    const char16_t *chars = reinterpret_cast<const char16_t *>(line.constData());
    for (const int at : stops) {
        if (chars[at] == u'"') {
            cells.clear();
            return false;
        }
        cells.emplace_back(chars + at, qsizetype(0));
    }
    if (line.isEmpty())
        return true;
    const QStringView text = rtl::TrimmedView(line);
    const char16_t *end = reinterpret_cast<const char16_t *>(text.data()) + text.size();
    cells.emplace_back(end, qsizetype(0));  // the last field ends with the trimmed line
    bool dots = tryDates && TDateHelper::IsDotConsideredAsSeparator();
    const char16_t *start = reinterpret_cast<const char16_t *>(text.data());
    for (QStringView &cell : cells) {
        const char16_t *stop = cell.utf16();
        cell = rtl::TrimmedView(QStringView(start, stop));
        start = stop + 1;
        // As in the full split, a date written with "/" or "-" turns dots as date
        // separators off.
        if (dots && HasSlashOrDash(cell) && !IsSignedNumberText(cell) && TDateHelper::IsDate(cell.toString(), false)) {
            TDateHelper::ConsiderDotAsSeparator(false);
            dots = false;
        }
    }
    return true;
}

namespace {

// Calls fn(lineIndex, row) for every data row of the layout: the lines from the first data
// row on that hold the separator and have a non-empty cell (the rows the scan converts).
// Returns whether there was one.
template <typename Fn>
bool ForEachDataRow(const QStringList &lines, const TCSVConfig &config, Fn fn)
{
    // Splitting lines and testing cells here must not change how the statement's dates are
    // read afterwards.
    const TDateStateKeeper keep;
    QStringList row;
    bool any = false;
    for (int i = FirstDataRow(config); i < lines.size(); ++i) {
        if (!lines[i].contains(config.CFieldSeparator))
            continue;
        ParseCSVLine(lines[i], row, config.CFieldSeparator);
        if (AllEmpty(row))
            continue;
        any = true;
        fn(i, row);
    }
    return any;
}

// What one cell holds, as the roles taken by name tell a column that cannot hold them.
enum : unsigned {
    kCellDate = 1u << 0,
    kCellNumber = 1u << 1,  // digits only: a whole number
    kCellAmount = 1u << 2,  // any other amount
    kCellBankCode = 1u << 3,  // a BIC or an IBAN
    kCellAccount = 1u << 4,   // an account number
    kCellCode = 1u << 5,      // one word of digits and letters, at least as many digits (an ID)
    kCellText = 1u << 6,      // anything else
};

bool IsUpperAsciiLetter(QChar c) { return c >= u'A' && c <= u'Z'; }

// A bank's BIC: 8 or 11 letters and digits, the first six letters (bank and country), written
// in capitals.
bool IsBIC(const QString &s)
{
    if (s.size() != 8 && s.size() != 11)
        return false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!IsUpperAsciiLetter(c) && (i < 6 || !rtl::IsDigit(c)))
            return false;
    }
    return true;
}

// An IBAN: two letters (the country), two check digits, then letters and digits, blanks
// between groups allowed; 15 to 34 characters without the blanks (the shortest and longest
// a country uses). "RF" opens a creditor's payment reference of the same shape, not an IBAN.
bool IsIBAN(const QString &s)
{
    if (s.size() >= 2 && rtl::UpperCaseAscii(s[0]) == u'R' && rtl::UpperCaseAscii(s[1]) == u'F')
        return false;
    int n = 0;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u' ')
            continue;
        const bool ok = n < 2 ? rtl::IsAsciiLetter(c) : n < 4 ? rtl::IsDigit(c) : rtl::IsAsciiLetter(c) || rtl::IsDigit(c);
        if (!ok)
            return false;
        ++n;
    }
    return n >= 15 && n <= 34;
}

// An account number: one word of letters and digits (a hyphen between two of them, and
// blanks between groups of it, every group holding a digit, allowed) of at least 8 letters
// and digits, with at least as many digits as letters.
bool IsAccountNumber(const QString &s)
{
    int digits = 0;
    int letters = 0;
    bool groupHasDigit = false;
    auto alnum = [&](int i) { return i >= 0 && i < s.size() && (rtl::IsDigit(s[i]) || rtl::IsAsciiLetter(s[i])); };
    for (int i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == u' ') {
            if (!groupHasDigit)
                return false;
            groupHasDigit = false;
            continue;
        }
        const QChar c = s[i];
        if (rtl::IsDigit(c)) {
            ++digits;
            groupHasDigit = true;
        } else if (rtl::IsAsciiLetter(c)) {
            ++letters;
        } else if (c != u'-' || !alnum(i - 1) || !alnum(i + 1)) {
            return false;
        }
    }
    return digits + letters >= 8 && digits >= letters;
}

// A code: one word holding a digit, with at least as many digits as letters ("AB01",
// "CLR50742292", "#360766").
bool IsCodeWord(const QString &s)
{
    int digits = 0;
    int letters = 0;
    for (const QChar c : s) {
        if (c.unicode() <= 32)
            return false;
        if (rtl::IsDigit(c))
            ++digits;
        else if (c.isLetter())
            ++letters;
    }
    return digits > 0 && digits >= letters;
}

// The kind of one non-empty, trimmed cell: the first of date, whole number, BIC or IBAN,
// account number, amount, code and text that it is.
unsigned CellKind(const QString &cell)
{
    if (!IsSignedNumberText(cell) && TDateHelper::IsDate(cell, false))
        return kCellDate;
    if (rtl::IsAllDigits(cell))
        return kCellNumber;
    if (IsBIC(cell) || IsIBAN(cell))
        return kCellBankCode;
    if (IsAccountNumber(cell))
        return kCellAccount;
    if (TAmountHelper::isThisAmount(cell))
        return kCellAmount;
    if (IsCodeWord(cell))
        return kCellCode;
    return kCellText;
}

// CellKind of the cells of one pass over the data rows, each text worked out once: a
// column's cells repeat (its dates, its codes), and a date test is costly. The kind of a text
// follows from the text and from whether dots count as date separators, which the split of
// a row may turn off; what was kept goes when that changes. At most kMaxTexts short texts
// are kept, so that a column of all different or very long cells costs next to nothing.
class TCellKinds {
public:
    unsigned Of(const QString &cell)
    {
        const bool dots = TDateHelper::IsDotConsideredAsSeparator();
        if (dots != dots_) {
            known_.clear();
            dots_ = dots;
        }
        if (const auto found = known_.constFind(cell); found != known_.cend())
            return *found;
        const unsigned kind = CellKind(cell);
        if (known_.size() < kMaxTexts && cell.size() <= kMaxTextSize)
            known_.insert(cell, kind);
        return kind;
    }

private:
    static constexpr qsizetype kMaxTexts = 1024;
    static constexpr qsizetype kMaxTextSize = 64;
    QHash<QString, unsigned> known_;
    bool dots_ = TDateHelper::IsDotConsideredAsSeparator();
};

// What to find out about a column (flags of a byte per column).
enum : unsigned char { kFactFilled = 1, kFactAmount = 2, kFactDates = 4, kFactKinds = 8 };

// What the data rows hold in one column.
struct TColumnFacts {
    bool filled = false;  // a non-empty cell
    bool amount = false;  // a cell that the row conversion reads as an amount
    int dates = 0;        // cells that are dates (counted only where asked for)
    int others = 0;       // other non-empty cells (likewise)
    int filledRows = 0;   // rows with a non-empty cell
    unsigned kinds = 0;   // the kinds of its cells (where asked for; kCellText ends the count)
    bool varies = false;  // two different non-empty cells
    QString first;        // the first non-empty cell
    bool HoldsDates() const { return dates > 0 && dates > others; }
    // Whether HoldsDates() is already decided, with at most `rowsLeft` more cells to count:
    // the dates outnumber every other cell that could still come, or can no longer outnumber
    // the others. Counting stops there, and HoldsDates() gives what the full count gives.
    bool DatesDecided(qsizetype rowsLeft) const { return dates > others + rowsLeft || others >= dates + rowsLeft; }
    // Whether a cell can still add to the facts of the column that `want` asks for.
    bool WantsMore(unsigned char want, qsizetype rowsLeft) const
    {
        return ((want & kFactAmount) && !amount) || ((want & kFactDates) && !DatesDecided(rowsLeft))
            || ((want & kFactKinds) && !(kinds & kCellText));
    }
    // Only kinds of cells from `kinds`, and at least one cell.
    bool HoldsOnly(unsigned allowed) const { return filled && (kinds & ~allowed) == 0; }
};

// Facts of the columns in one pass over the data rows, each column as far as `want` asks
// (whether it is filled, on how many rows and whether it varies is known for every column;
// the dates and other cells are counted only until HoldsDates() is decided).
// False when there is no data row; `rowCount`, when given, receives the number of data rows.
bool GatherColumnFacts(const QStringList &lines, const TCSVConfig &config, const std::vector<unsigned char> &want,
                       std::vector<TColumnFacts> &facts, int *rowCount = nullptr)
{
    const size_t n = want.size();
    facts.assign(n, TColumnFacts());
    TCellKinds kinds;
    int rows = 0;
    // Splitting lines and testing cells here must not change how the statement's dates are
    // read afterwards.
    const TDateStateKeeper keep;
    const QChar separator = config.CFieldSeparator;
    QStringList row;
    std::vector<QStringView> cells;
    bool any = false;
    // Whether every column's facts that `want` asks for are final: from then on a row adds
    // only to whether a column is filled, on how many rows and whether it varies, and no cell
    // is tried as a date any more, so the split of a plain line need not try its cells either
    // (the date setting it would turn goes back when the pass ends).
    bool settled = false;
    for (int li = FirstDataRow(config); li < lines.size(); ++li) {
        // The data rows as ForEachDataRow gives them, a plain line's cells as views of it.
        const QString &line = lines[li];
        if (SplitPlainCSVLine(line, separator, cells, !settled)) {
            if (cells.size() < 2)
                continue;  // no separator in the line
        } else {
            if (!line.contains(separator))
                continue;
            ParseCSVLine(line, row, separator);
            cells.assign(row.cbegin(), row.cend());
        }
        if (std::all_of(cells.cbegin(), cells.cend(), [](QStringView cell) { return cell.isEmpty(); }))
            continue;
        any = true;
        ++rows;
        // This row and the lines after it: the most data rows still to come.
        const qsizetype rowsLeft = lines.size() - li;
        const size_t m = qMin(n, cells.size());
        for (size_t c = 0; c < m; ++c) {
            const QStringView view = cells[c];
            if (view.isEmpty())
                continue;
            TColumnFacts &f = facts[c];
            if (!f.filled)
                f.first = view.toString();
            else if (!f.varies && view != f.first)
                f.varies = true;
            f.filled = true;
            ++f.filledRows;
            if (settled || !want[c] || !f.WantsMore(want[c], rowsLeft))
                continue;
            const QString cell = view.toString();
            double value = 0;
            if ((want[c] & kFactAmount) && !f.amount && TryConvertRowAmount(cell, value))
                f.amount = true;
            if ((want[c] & kFactDates) && !f.DatesDecided(rowsLeft)) {
                if (!IsSignedNumberText(cell) && TDateHelper::IsDate(cell, false))
                    ++f.dates;
                else
                    ++f.others;
            }
            if ((want[c] & kFactKinds) && !(f.kinds & kCellText))
                f.kinds |= kinds.Of(cell);
        }
        // A fact once final stays final: fewer rows are left after this one.
        if (!settled) {
            settled = true;
            for (size_t c = 0; c < n && settled; ++c)
                settled = !want[c] || !facts[c].WantsMore(want[c], rowsLeft);
        }
    }
    if (rowCount)
        *rowCount = rows;
    return any;
}

// Whether a role taken by name passes over a column for what its cells hold: the payee a
// column empty in every data row or holding only bank identifiers, amounts, dates and codes
// (an ID column); the memo a column empty in every row or holding only amounts and dates;
// the category and tag a column holding only bank identifiers, amounts and dates; the check
// number and the reference a column holding only BICs, IBANs, amounts and dates (whole
// numbers and words of digits and letters are what check numbers and references are).
bool RoleRefusesColumn(int role, const TColumnFacts &f)
{
    switch (role) {
    case rPayee:
        return !f.filled
            || f.HoldsOnly(kCellDate | kCellNumber | kCellAmount | kCellBankCode | kCellAccount | kCellCode);
    case rMemo:
        return !f.filled || f.HoldsOnly(kCellDate | kCellNumber | kCellAmount);
    case rCategory:
    case rTag:
        return f.HoldsOnly(kCellDate | kCellNumber | kCellAmount | kCellBankCode | kCellAccount);
    case rCheck:
    case rReference:
        return f.HoldsOnly(kCellDate | kCellAmount | kCellBankCode);
    default:
        return false;
    }
}

bool IsGuardedRole(int role)
{
    return role == rPayee || role == rMemo || role == rCategory || role == rTag || role == rCheck
        || role == rReference;
}

// The column names of a statement prepared for matching: each normalised once per
// detection (a very long name is not scanned again for every role and every word).
class TNameTexts {
public:
    explicit TNameTexts(const QStringList &header) : header_(header), candidates_(header), raw_(header.size()) {}
    const TMatchCandidates &Candidates() const { return candidates_; }
    // The name as Match normalises it.
    const QString &Raw(int c)
    {
        std::optional<QString> &r = raw_[size_t(c)];
        if (!r)
            r = TMatchHelper::NormalizeValue(header_.at(c));
        return *r;
    }
    bool IsDateWord(int c) { return TMatchHelper::MatchNormalized(Raw(c), kDateWords3, false, false); }
    bool IsValueDate(int c) { return TMatchHelper::MatchNormalized(Raw(c), kValueDateWords, false, false); }
    // A name that the amount, money-in or money-out role could take in some pass.
    bool IsAmountFamily(int c) const
    {
        const QString &text = candidates_.Tested(c);
        return TMatchHelper::MatchNormalized(text, kMoneyInExactWords, false, false)
            || TMatchHelper::MatchNormalized(text, kMoneyOutWords, false, false)
            || TMatchHelper::MatchNormalized(text, kAmountWords, false, false);
    }
    bool IsAmountWord(int c) const { return TMatchHelper::MatchNormalized(candidates_.Tested(c), kAmountWords, false, false); }
    // A name that a role passing over columns by their cells could take in some pass, or
    // that names the payer or the recipient.
    bool IsGuardedFamily(int c) const
    {
        const QString &text = candidates_.Tested(c);
        for (const QString *words : {&kPayeeWords, &kMemoWords, &kCategoryWords, &kTagWords, &kCheckWords,
                                     &kReferenceWords, &kPayerWords, &kRecipientWords})
            if (TMatchHelper::MatchNormalized(text, *words, false, false))
                return true;
        return false;
    }
    bool IsPayeeWord(int c) const { return TMatchHelper::MatchNormalized(candidates_.Tested(c), kPayeeWords, false, false); }
    bool IsPayer(int c) const { return TMatchHelper::MatchNormalized(candidates_.Tested(c), kPayerWords, false, false); }
    bool IsRecipient(int c) const
    {
        return TMatchHelper::MatchNormalized(candidates_.Tested(c), kRecipientWords, false, false);
    }
    bool HasAccountWord(int c) const
    {
        return TMatchHelper::MatchNormalized(candidates_.Tested(c), kAccountWords, false, false);
    }

private:
    const QStringList &header_;
    TMatchCandidates candidates_;
    std::vector<std::optional<QString>> raw_;
};

// What the name step leaves for the layout detection.
struct TNameNotes {
    // An amount-named column passed over for being empty in every data row: the amount
    // goes back to it when the content step finds no amount column either.
    QString emptyAmount;
    // The facts the name step gathered over the data rows, when it did: which columns are
    // filled is then known without another pass.
    bool factsGathered = false;
    bool hasRows = false;
    std::vector<TColumnFacts> facts;
};

// Which of the named columns are empty in every data row; none is when there is no data
// row, and an empty name or one the header lacks is not. The facts the name step gathered
// for the same layout answer without another pass over the rows.
std::vector<char> EmptyColumns(const QStringList &lines, const TCSVConfig &config, const QStringList &names,
                               const TNameNotes *notes)
{
    rtl::TStringList header;
    GetHeader(lines, header, config);
    std::vector<unsigned char> wanted(size_t(header.size()), 0);
    std::vector<int> columns;
    bool any = false;
    for (const QString &name : names) {
        const int c = name.isEmpty() ? -1 : header.IndexOf(name);
        columns.push_back(c);
        if (c >= 0) {
            wanted[size_t(c)] = kFactFilled;
            any = true;
        }
    }
    std::vector<char> empty(size_t(names.size()), 0);
    if (!any)
        return empty;
    std::vector<TColumnFacts> gathered;
    const std::vector<TColumnFacts> *facts = &gathered;
    if (notes && notes->factsGathered && notes->facts.size() == wanted.size()) {
        if (!notes->hasRows)
            return empty;
        facts = &notes->facts;
    } else if (!GatherColumnFacts(lines, config, wanted, gathered)) {
        return empty;
    }
    for (size_t k = 0; k < columns.size(); ++k)
        empty[k] = columns[k] >= 0 && !(*facts)[size_t(columns[k])].filled;
    return empty;
}

// Columns that hold a running balance rather than an amount: among the columns not yet
// taken, a numeric column (every non-empty cell an amount and no date, as the content step
// reads cells) whose change from one data row to the next equals the value of another
// numeric column on the earlier row (a balance before the transaction) or on the later row
// (a balance after it), on every pair of rows where it has both values and on at least one,
// and that changes at least once. One pass over the data rows.
std::vector<char> RunningBalanceColumns(const QStringList &lines, const TCSVConfig &config, int n,
                                        const rtl::TStringList &header, const rtl::TStringList &taken)
{
    std::vector<char> balance(size_t(n), 0);
    // The numeric cells of each data row as (column, value in hundredths), by column.
    using TRowValues = std::vector<std::pair<int, qint64>>;
    std::vector<TRowValues> rows;
    std::vector<char> numeric(size_t(n), 1);
    std::vector<char> seen(size_t(n), 0);
    const QString format = TDateHelper::GetCurrentDateFormat();
    const QString openingBalance = QStringLiteral("\"OPENING BALANCE\"");
    ForEachDataRow(lines, config, [&](int li, const QStringList &row) {
        if (TMatchHelper::Match(lines[li], openingBalance, false, false))
            return;
        TRowValues values;
        const int m = qMin(n, int(row.size()));
        for (int c = 0; c < m; ++c) {
            if (!numeric[size_t(c)])
                continue;
            const QString v = rtl::UpperCaseAscii(rtl::Trim(row[c]));
            if (v.isEmpty())
                continue;
            double value = 0;
            rtl::TDate d = 0;
            // A cell beyond the amount limit is no amount here either, as in row conversion.
            if (!TAmountHelper::TryConvertAmount(TAmountHelper::AmountCleanup(v), value, true)
                || qAbs(value) > TAmountHelper::MaxAmount
                || (HasDigitOneToNine(v) && TDateHelper::ConvertDate(v, d, format, 0))) {
                numeric[size_t(c)] = 0;
                continue;
            }
            seen[size_t(c)] = 1;
            values.emplace_back(c, qRound64(value * 100));
        }
        rows.push_back(std::move(values));
    });
    for (int c = 0; c < n; ++c)
        numeric[size_t(c)] = numeric[size_t(c)] && seen[size_t(c)];

    std::vector<int> checked(size_t(n), 0);
    std::vector<int> matched(size_t(n), 0);
    std::vector<char> changed(size_t(n), 0);
    // How many numeric columns hold each value on a row.
    auto counts = [&](const TRowValues &values) {
        QHash<qint64, int> h;
        for (const auto &[c, v] : values)
            if (numeric[size_t(c)])
                ++h[v];
        return h;
    };
    QHash<qint64, int> before;
    QHash<qint64, int> after = rows.empty() ? QHash<qint64, int>() : counts(rows.front());
    for (size_t r = 1; r < rows.size(); ++r) {
        before = std::move(after);
        after = counts(rows[r]);
        // Another column holds `value` on a row when more columns hold it than the
        // column itself accounts for.
        auto other = [](const QHash<qint64, int> &h, qint64 value, qint64 own) {
            return h.value(value) - (own == value ? 1 : 0) > 0;
        };
        const TRowValues &a = rows[r - 1];
        const TRowValues &b = rows[r];
        size_t i = 0;
        size_t j = 0;
        while (i < a.size() && j < b.size()) {
            if (a[i].first < b[j].first) {
                ++i;
            } else if (b[j].first < a[i].first) {
                ++j;
            } else {
                const int c = a[i].first;
                if (numeric[size_t(c)]) {
                    const qint64 change = b[j].second - a[i].second;
                    ++checked[size_t(c)];
                    if (change != 0)
                        changed[size_t(c)] = 1;
                    if (other(before, change, a[i].second) || other(after, change, b[j].second))
                        ++matched[size_t(c)];
                }
                ++i;
                ++j;
            }
        }
    }
    for (int c = 0; c < n; ++c)
        balance[size_t(c)] = numeric[size_t(c)] && checked[size_t(c)] > 0 && matched[size_t(c)] == checked[size_t(c)]
            && changed[size_t(c)] && taken.IndexOf(header[c]) < 0;
    return balance;
}


void GuessNames(const QStringList &lines, TCSVConfig &config, TNameNotes *notes)
{
    config = GetNewCSVConfig(config);
    if (lines.isEmpty())
        return;
    rtl::TStringList header;
    GetHeader(lines, header, config);
    const int n = int(header.size());
    rtl::TStringList exclude;
    int position[rRoleCount];
    for (int &p : position)
        p = -1;
    TNameTexts names(header);
    auto take = [&](int column) { exclude.append(names.Candidates().Upper(column)); };

    // What the data rows hold in the columns that the amount roles and the roles that pass
    // over columns by their cells could take, gathered once, when such a name first matches.
    bool factsReady = false;
    bool hasRows = false;
    int rowCount = 0;
    std::vector<TColumnFacts> facts;
    auto ensureFacts = [&] {
        if (factsReady)
            return;
        factsReady = true;
        // Whether a column holds dates is asked only while the date role is open, and that
        // role, once taken, is never given up: with it taken, the dates are not counted.
        const bool dateOpen = position[rDate] == -1;
        std::vector<unsigned char> want(size_t(n), 0);
        for (int c = 0; c < n; ++c) {
            if (names.IsAmountFamily(c))
                want[size_t(c)] = kFactAmount | (dateOpen && names.IsDateWord(c) ? kFactDates : 0);
            // A column already taken is matched by no role again, so the kinds of its cells
            // are never asked for (the payee role's column is taken only after this point).
            if (names.IsGuardedFamily(c) && exclude.IndexOf(names.Candidates().Upper(c)) < 0)
                want[size_t(c)] |= kFactKinds;
        }
        hasRows = GatherColumnFacts(lines, config, want, facts, &rowCount);
        if (notes) {
            notes->factsGathered = true;
            notes->hasRows = hasRows;
            notes->facts = facts;
        }
    };
    // A column holding one same value on every data row (of two or more): the account
    // holder's name rather than a counterparty's.
    auto constant = [&](const TColumnFacts &f) {
        return hasRows && rowCount >= 2 && f.filledRows == rowCount && !f.varies;
    };
    // Whether another payee-named column that the payee role could take varies: a
    // payee-named column holding one same value yields to it.
    auto anyVaryingPayee = [&] {
        for (int c = 0; c < n; ++c) {
            const TColumnFacts &f = facts[size_t(c)];
            if (names.IsPayeeWord(c) && !RoleRefusesColumn(rPayee, f) && !constant(f)
                && exclude.IndexOf(names.Candidates().Upper(c)) < 0)
                return true;
        }
        return false;
    };

    for (int pass = 1; pass <= 3; ++pass) {
        const bool exact = pass == 1;
        const bool leading = pass == 2;
        for (int role = 0; role < rRoleCount; ++role) {
            if (role == rExcluded) {
                TMatchHelper::MatchList(names.Candidates(), kExcludedNames, exact, leading, QString(), &exclude);
                continue;
            }
            if (position[role] != -1)
                continue;
            // The single amount column is looked for until both money columns are known.
            if (role == rAmount && position[rMoneyIn] != -1 && position[rMoneyOut] != -1)
                continue;
            QString refused;
            bool refusedLeading = false;
            if (role == rDate)
                refused = kDateRefusals;
            else if (role == rCheck)
                refused = kCheckRefusals;
            else if (role == rCategory) {
                refused = kCategoryRefusals;
                refusedLeading = true;
            }
            const QString &words = RoleWords(role, pass);
            if (IsGuardedRole(role)) {
                // The role passes over a column whose cells cannot hold it and the next
                // matching name gets it; of the memo-named columns of a pass the one filled on
                // the most rows wins, and a payee-named column holding one same value yields
                // to one that varies.
                int chosen = -1;
                for (int from = 0;;) {
                    const int i = TMatchHelper::MatchList(names.Candidates(), words, exact, leading, QString(),
                                                          &exclude, refused, refusedLeading, true, from);
                    if (i < 0)
                        break;
                    from = i + 1;
                    ensureFacts();
                    if (!hasRows) {
                        chosen = i;
                        break;
                    }
                    const TColumnFacts &f = facts[size_t(i)];
                    if (RoleRefusesColumn(role, f))
                        continue;
                    if (role == rPayee && constant(f) && anyVaryingPayee())
                        continue;
                    if (role == rMemo) {
                        if (chosen < 0 || f.filledRows > facts[size_t(chosen)].filledRows)
                            chosen = i;
                        continue;
                    }
                    chosen = i;
                    break;
                }
                if (chosen >= 0) {
                    position[role] = chosen;
                    take(chosen);
                }
                continue;
            }
            if (role != rMoneyIn && role != rMoneyOut && role != rAmount) {
                position[role] = TMatchHelper::MatchList(names.Candidates(), words, exact, leading, QString(), &exclude,
                                                         refused, refusedLeading);
                continue;
            }
            // An amount role passes over a column whose cells hold no amount, and the single
            // amount role over a column empty in every data row: the next matching name gets
            // the role. A date-named column holding dates that is passed over this way
            // ("Payment Date") takes the date role while it is open.
            for (int from = 0;;) {
                const int i = TMatchHelper::MatchList(names.Candidates(), words, exact, leading, QString(), &exclude,
                                                      QString(), false, true, from);
                if (i < 0)
                    break;
                ensureFacts();
                const TColumnFacts &f = facts[size_t(i)];
                const bool noAmounts = hasRows && f.filled && !f.amount;
                const bool empty = hasRows && !f.filled;
                if (!noAmounts && !(role == rAmount && empty)) {
                    position[role] = i;
                    take(i);
                    break;
                }
                if (empty && notes && notes->emptyAmount.isEmpty())
                    notes->emptyAmount = header[i];
                if (position[rDate] == -1 && f.HoldsDates()) {
                    position[rDate] = i;
                    take(i);
                }
                from = i + 1;
            }
        }
    }

    // A value date yields to the transaction date: when the date column is named as a
    // value date and another date-named column that no role took holds dates, that one is
    // the date column.
    if (position[rDate] >= 0 && names.IsValueDate(position[rDate])) {
        std::vector<unsigned char> want(size_t(n), 0);
        bool any = false;
        for (int c = 0; c < n; ++c) {
            if (c == position[rDate] || exclude.IndexOf(names.Candidates().Upper(c)) >= 0)
                continue;
            if (names.IsDateWord(c) && !names.IsValueDate(c)) {
                want[size_t(c)] = kFactDates;
                any = true;
            }
        }
        std::vector<TColumnFacts> dateFacts;
        if (any && GatherColumnFacts(lines, config, want, dateFacts)) {
            for (int c = 0; c < n; ++c)
                if (want[size_t(c)] && dateFacts[size_t(c)].HoldsDates()) {
                    position[rDate] = c;
                    break;
                }
        }
    }

    // The amount in the account's currency wins over one in the transaction's currency:
    // when the amount column's name has no account word and another amount-named column
    // that holds amounts has one, that column is the amount (and plays no other role).
    if (position[rAmount] >= 0 && !names.HasAccountWord(position[rAmount])) {
        for (int c = 0; c < n; ++c) {
            if (c == position[rAmount] || c == position[rMoneyIn] || c == position[rMoneyOut] || c == position[rDate])
                continue;
            if (!names.IsAmountWord(c) || !names.HasAccountWord(c))
                continue;
            ensureFacts();
            if (!hasRows || !facts[size_t(c)].amount)
                continue;
            for (int &p : position)
                if (p == c)
                    p = -1;
            position[rAmount] = c;
            break;
        }
    }

    // Payer and recipient: a column named as the payer and another named as the recipient
    // (a name with both kinds of word is one counterparty column), both holding names that
    // vary, give the payee of money in and of every other row. The payee role's column, when
    // it has one, must be one of the two.
    int payerColumn = -1;
    {
        int payer = -1;
        int recipient = -1;
        for (int c = 0; c < n; ++c) {
            const bool isPayer = names.IsPayer(c);
            if (isPayer == names.IsRecipient(c))
                continue;
            if (c != position[rPayee] && exclude.IndexOf(names.Candidates().Upper(c)) >= 0)
                continue;
            ensureFacts();
            if (!hasRows || RoleRefusesColumn(rPayee, facts[size_t(c)]) || constant(facts[size_t(c)]))
                continue;
            int &slot = isPayer ? payer : recipient;
            if (slot < 0)
                slot = c;
        }
        if (payer >= 0 && recipient >= 0
            && (position[rPayee] < 0 || position[rPayee] == payer || position[rPayee] == recipient)) {
            position[rPayee] = recipient;
            payerColumn = payer;
        }
    }

    // One money column alone is the signed amount, unless an amount column was found.
    if ((position[rMoneyIn] != -1) != (position[rMoneyOut] != -1) && position[rAmount] == -1) {
        position[rAmount] = position[rMoneyIn] != -1 ? position[rMoneyIn] : position[rMoneyOut];
        position[rMoneyIn] = -1;
        position[rMoneyOut] = -1;
    }
    // Every role's field from its column (kRoleField). The gross and fee columns fill the first
    // two split fields only as a pair; the payer column is no role of its own.
    auto name = [&](int role) { return position[role] >= 0 ? header.value(position[role]) : QString(); };
    for (int role = 0; role < rRoleCount; ++role)
        if (kRoleField[role] && role != rGross && role != rFee)
            config.*kRoleField[role] = name(role);
    if (position[rGross] != -1 && position[rFee] != -1) {
        config.Split1Field = name(rGross);
        config.Split2Field = name(rFee);
    }
    config.PayerField = payerColumn >= 0 ? header.value(payerColumn) : QString();
}

} // namespace

void GuessColumnsByNames(const QStringList &lines, TCSVConfig &config) { GuessNames(lines, config, nullptr); }

bool GuessColumnsByContent(const QStringList &lines, TCSVConfig &config)
{
    if (lines.isEmpty())
        return false;
    rtl::TStringList header;
    GetHeader(lines, header, config);
    const int n = int(header.size());
    const int first = FirstDataRow(config);
    if (lines.size() <= first)
        return false;

    rtl::TStringList taken;
    GetConfigStrings(config, taken);
    // A running balance is no amount column: when the amount is to be found here, such
    // columns are passed over in the amount search.
    std::vector<char> balanceColumns;
    // Columns holding an amount with two decimals. A two-character cell without a decimal
    // mark ("20") looks like an amount too; it counts as one only in such a column, or when
    // no column holds one (a statement of whole amounts), so that a row-type code column
    // left of the amounts does not become the amount column.
    std::vector<char> twoDecimals;
    bool anyTwoDecimals = false;
    if (config.AmountField.isEmpty() && config.AmountInField.isEmpty() && config.AmountOutField.isEmpty()) {
        balanceColumns = RunningBalanceColumns(lines, config, n, header, taken);
        twoDecimals.assign(static_cast<size_t>(n), 0);
        ForEachDataRow(lines, config, [&](int, QStringList &cells) {
            for (int c = 0; c < n && c < cells.size(); ++c) {
                if (twoDecimals[size_t(c)])
                    continue;
                const QString cleaned = TAmountHelper::AmountCleanup(rtl::UpperCaseAscii(rtl::Trim(cells[c])));
                const int len = int(cleaned.size());
                if (len < 3 || (PosOf(u'.', cleaned) != len - 2 && PosOf(u',', cleaned) != len - 2))
                    continue;
                double unused = 0;
                if (TAmountHelper::TryConvertAmount(cleaned, unused, true))
                    twoDecimals[size_t(c)] = anyTwoDecimals = true;
            }
        });
    }
    QString firstAmount;
    QString secondAmount;
    int firstAmountColumn = -1;
    int secondAmountColumn = -1;
    // Columns that write a negative amount somewhere.
    std::vector<char> negative(static_cast<size_t>(n), 0);
    QString memoCandidate;
    int memoLength = 0;
    bool flagDropped = false;
    // Columns given up as the flag column: their cells are no flags, so they never become it
    // again; another column whose cells are flag words still can.
    std::vector<char> droppedFlag(static_cast<size_t>(n), 0);
    const QString format = TDateHelper::GetCurrentDateFormat();
    const QChar decimal = rtl::FormatSettings().DecimalSeparator;
    const QString openingBalance = QStringLiteral("\"OPENING BALANCE\"");
    const QString noMemoWords = QStringLiteral("\"FLAG\",\"AMOUNT\",\"DATE\"");
    const QString typeWord = QStringLiteral("\"TYPE\"");
    // The memo tests on a column's name, worked out once per column.
    struct TNameTests {
        bool known = false;
        bool type = false;
        bool noMemo = false;
    };
    std::vector<TNameTests> nameTests(static_cast<size_t>(n));
    QStringList row;

    for (int li = first; li < lines.size(); ++li) {
        if (TMatchHelper::Match(lines[li], openingBalance, false, false))
            continue;
        ParseCSVLine(lines[li], row, config.CFieldSeparator);
        ExtendRow(row, n);
        bool amountSeen = false;
        for (int c = 0; c < n; ++c) {
            const QString v = rtl::UpperCaseAscii(rtl::Trim(row[c]));
            const QString &name = header[c];
            if (v.isEmpty())
                continue;
            if (!config.ColumnTypeField.isEmpty() && taken.IndexOf(name) >= 0
                && QString::compare(name, config.ColumnTypeField, Qt::CaseInsensitive) == 0 && !IsFlagWord(v)) {
                const QString upperName = rtl::UpperCaseAscii(name);
                if (!upperName.contains(QStringLiteral("BAI")) && !upperName.contains(QStringLiteral("CODE"))) {
                    config.ColumnTypeField.clear();
                    taken.removeAt(taken.IndexOf(name));
                    flagDropped = true;
                    droppedFlag[static_cast<size_t>(c)] = 1;
                }
            }
            if (taken.IndexOf(name) >= 0)
                continue;
            const QString cleaned = TAmountHelper::AmountCleanup(v);
            double value = 0;
            const bool isAmount = TAmountHelper::TryConvertAmount(cleaned, value, true);
            if (isAmount && value < 0)
                negative[static_cast<size_t>(c)] = 1;
            const bool amountOpen = config.AmountField.isEmpty() && config.AmountInField.isEmpty()
                && config.AmountOutField.isEmpty() && isAmount && (firstAmount.isEmpty() || secondAmount.isEmpty())
                && !amountSeen && !(size_t(c) < balanceColumns.size() && balanceColumns[size_t(c)]);
            const bool memoOpen = config.MemoField.isEmpty() && config.NameField.isEmpty();
            // Whether the cell is a date decides whether the column becomes the date column and
            // whether the cell goes on to the amount test or to the memo candidate; when none of
            // these is open any more the answer changes nothing, and the conversion is spared.
            // (A text without a digit 1 to 9 is never a date: "*", flag words, currency codes.)
            if ((config.DateField.isEmpty() || amountOpen || (memoOpen && !isAmount)) && HasDigitOneToNine(v)) {
                rtl::TDate d = 0;
                if (TDateHelper::ConvertDate(v, d, format, 0)) {
                    if (config.DateField.isEmpty()) {
                        config.DateField = name;
                        taken.append(name);
                    }
                    continue;
                }
            }
            if (amountOpen) {
                const int len = int(cleaned.size());
                const bool bareTwo = len == 2 && !cleaned.contains(u'.') && !cleaned.contains(u',')
                    && !cleaned.contains(decimal);
                const bool bareRefused = bareTwo && anyTwoDecimals && !twoDecimals[size_t(c)];
                bool qualifies = !bareRefused && (PosOf(u'.', cleaned) == len - 2 || PosOf(u',', cleaned) == len - 2);
                if (!qualifies && !firstAmount.isEmpty() && c >= 2 && header[c - 1] == firstAmount)
                    qualifies = true;
                if (!qualifies && !bareRefused && decimal != u'.' && PosOf(decimal, cleaned) == len - 2)
                    qualifies = true;
                if (qualifies) {
                    if (name == firstAmount || name == secondAmount) {
                        amountSeen = true;
                    } else if (firstAmount.isEmpty()) {
                        firstAmount = name;
                        firstAmountColumn = c;
                        amountSeen = true;
                    } else if (secondAmount.isEmpty() && name != firstAmount) {
                        secondAmount = name;
                        secondAmountColumn = c;
                        amountSeen = true;
                    }
                }
                continue;
            }
            if (v == QStringLiteral("*") && config.ClearedField.isEmpty()) {
                config.ClearedField = name;
                taken.append(name);
                continue;
            }
            if (v.size() == 3 && kCurrencyCodeText.contains(v + u',') && config.CurrencyField.isEmpty())
                continue;
            const bool amountKnown = !config.AmountInField.isEmpty() || !config.AmountOutField.isEmpty()
                || !config.AmountField.isEmpty() || !firstAmount.isEmpty() || !secondAmount.isEmpty();
            if (IsFlagWord(v) && amountKnown && config.ColumnTypeField.isEmpty() && !droppedFlag[static_cast<size_t>(c)]) {
                config.ColumnTypeField = name;
                taken.append(name);
                continue;
            }
            // A value that IsDate accepts was passed over above (the same conversion with the
            // same order); an amount, a large number in exponent form and, once a memo or payee
            // column is known, any other cell go to the next column.
            if (isAmount || !memoOpen || TAmountHelper::isThisEAmount(v))
                continue;
            TNameTests &tests = nameTests[c];
            if (!tests.known) {
                const QString normalized = TMatchHelper::NormalizeValue(name);
                tests.type = TMatchHelper::MatchNormalized(normalized, typeWord, false, false);
                tests.noMemo = TMatchHelper::MatchNormalized(normalized, noMemoWords, false, false);
                tests.known = true;
            }
            if ((!flagDropped && tests.type) || tests.noMemo)
                continue;
            if (v.size() > memoLength) {
                memoCandidate = name;
                memoLength = int(v.size());
            }
        }
        if (taken.size() >= n)
            return true;
    }
    if (!firstAmount.isEmpty() && !secondAmount.isEmpty()) {
        // Of two amount columns the one that writes negative amounts is money out; when
        // both or neither do, the left one is, whichever a row filled first.
        const bool firstNegative = negative[static_cast<size_t>(firstAmountColumn)];
        const bool secondNegative = negative[static_cast<size_t>(secondAmountColumn)];
        const bool firstIsOut = firstNegative != secondNegative ? firstNegative
                                                                : firstAmountColumn < secondAmountColumn;
        config.AmountOutField = firstIsOut ? firstAmount : secondAmount;
        config.AmountInField = firstIsOut ? secondAmount : firstAmount;
    } else if (!firstAmount.isEmpty()) {
        config.AmountField = firstAmount;
    }
    if (config.MemoField.isEmpty() && !memoCandidate.isEmpty())
        config.MemoField = memoCandidate;
    return false;
}

TCSVConfig DetectCSVConfig(const QStringList &lines, const QString &dateFormat)
{
    TCSVConfig config = GetNewCSVConfig();
    config.CDateFormat = dateFormat;
    // Dotted dates count until a date field of the statement, split with its own separator,
    // is written with "/" or "-" (as in the scan).
    TDateHelper::ConsiderDotAsSeparator(true);
    config.CFieldSeparator = GuessSeparator(lines, rtl::FormatSettings().ListSeparator);
    if (!gNoBodyDetection)
        config.StartLine = DetectBody(lines, config.CFieldSeparator) + 1;
    else
        config.StartLine = 0;
    if (config.StartLine > 0)
        config.CHasHeader = isWithHeader(lines, config.CFieldSeparator, config.StartLine);
    else
        config.CHasHeader = false;
    if (config.CHasHeader) {
        TNameNotes notes;
        GuessNames(lines, config, &notes);
        // A date or flag column chosen by its name but empty in every data row ("Value
        // Date" next to "Booking Date", a "Type" column left blank) would leave every row
        // without a date or hide the real flag column. Such a role is left to the content
        // step; when that step finds no column for it, the role goes back to the named
        // column. The same holds for an amount column passed over by the name step for
        // being empty.
        const QString namedDate = config.DateField;
        const QString namedFlag = config.ColumnTypeField;
        const std::vector<char> empty = EmptyColumns(lines, config, {namedDate, namedFlag}, &notes);
        if (empty[0])
            config.DateField.clear();
        if (empty[1])
            config.ColumnTypeField.clear();
        GuessColumnsByContent(lines, config);
        if (config.DateField.isEmpty())
            config.DateField = namedDate;
        if (config.AmountField.isEmpty() && config.AmountInField.isEmpty() && config.AmountOutField.isEmpty())
            config.AmountField = notes.emptyAmount;
        if (empty[1] && config.ColumnTypeField.isEmpty())
            config.ColumnTypeField = namedFlag;
        config.ReadyWithoutReview = true;
    } else {
        config.ReadyWithoutReview = GuessColumnsByContent(lines, config);
    }
    return config;
}

// ---- rows -------------------------------------------------------------------------------

namespace {

// The cells of a row by the layout's role fields, as CSVFieldByName reads them, with the
// column of each field looked up in the header list once: a scan reads every row of a
// statement with the same layout and header list.
//
// The texts a transaction keeps of a column whose cells repeat from row to row (the dates,
// categories and flags of a statement) can be one text shared by the transactions: then each
// kept row costs no text of its own, and the row's cell, which nothing else holds, is
// written over by the next row's instead of being replaced (see SetField).
class TRoleColumns {
public:
    // Which repeating column a shared cell is of: each has its own table.
    enum TShared { sDate, sCategory, sType, sSharedCount };

    explicit TRoleColumns(const rtl::TStringList &header) : FHeader(header) {}

    QString Cell(const QString &field, const QStringList &row)
    {
        if (field.isEmpty())
            return QString();
        const int i = Column(field);
        if (i < 0 || i >= row.size())
            return QString();
        // The split trims its cells: such a cell is given as it is.
        const QString &cell = row[i];
        if (cell.isEmpty() || (cell.front().unicode() > 0x20 && cell.back().unicode() > 0x20))
            return cell;
        return rtl::Trim(cell);
    }

    // Cell(field, row), as the text of an earlier row when the column's table holds the same.
    QString SharedCell(TShared which, const QString &field, const QStringList &row)
    {
        return FShared[which].Share(Cell(field, row));
    }

private:
    // The latest texts of one column in a small table by hash. A text found gives the one the
    // table holds; one not found takes its place as a copy of its own (the row's cell stays
    // the row's). A column whose texts seldom repeat (a date for each row) stops looking:
    // after a trial in which it found fewer than a quarter, it gives its texts as they are.
    class TSharedTexts {
    public:
        QString Share(const QString &text)
        {
            if (FOff || text.isEmpty())
                return text;
            if (!FSlots)
                FSlots = std::make_unique<QString[]>(kSlots);
            const qsizetype n = text.size();
            const char16_t *t = reinterpret_cast<const char16_t *>(text.constData());
            quint32 h = quint32(n);
            for (qsizetype i = 0; i < n; ++i)
                h = h * 31u + t[i];
            // The top bits of a multiplicative mix: texts that differ in one place (dates)
            // spread over the whole table.
            QString &slot = FSlots[(h * 0x9E3779B1u) >> (32 - kSlotBits)];
            ++FAsked;
            if (slot.size() == n && std::memcmp(slot.constData(), t, size_t(n) * sizeof(char16_t)) == 0) {
                ++FFound;
                return slot;
            }
            if (FAsked >= kTrial && FFound * 4 < FAsked) {
                FOff = true;
                FSlots.reset();
                return text;
            }
            slot = QString(text.constData(), text.size());
            return slot;
        }

    private:
        static constexpr int kSlotBits = 10;
        static constexpr int kSlots = 1 << kSlotBits;
        static constexpr int kTrial = 256;  // texts asked for before the table may stop
        std::unique_ptr<QString[]> FSlots;
        int FAsked = 0;
        int FFound = 0;
        bool FOff = false;
    };

    TSharedTexts FShared[sSharedCount];

    // The fields are those of one layout record, told apart by their address.
    int Column(const QString &field)
    {
        for (const auto &[known, column] : FColumns)
            if (known == &field)
                return column;
        const int column = FHeader.IndexOf(field);
        FColumns.emplace_back(&field, column);
        return column;
    }

    const rtl::TStringList &FHeader;
    std::vector<std::pair<const QString *, int>> FColumns;
};

int DrCrMark(const QString &cell);

// The row conversion; with writtenSignWins the flag column does not change the sign that
// the single amount column writes (see WrittenSignWins); with drCrSigns that column's
// "...Dr" amounts are money out and its "...Cr" amounts money in (see WritesDrAndCr).
bool RowToTransactionSigned(const rtl::TStringList &header, const QStringList &row, const TCSVConfig &config,
                            const QString &fileName, TParsedTransaction *T, int *dateOrderIndex, bool writtenSignWins,
                            TRoleColumns &columns, bool drCrSigns = false)
{
    if (dateOrderIndex)
        *dateOrderIndex = -1;
    if (!T)
        return false;
    auto cell = [&](const QString &field) { return columns.Cell(field, row); };

    // 1. Date.
    if (!config.DateField.isEmpty()) {
        T->SetRawDate(columns.SharedCell(TRoleColumns::sDate, config.DateField, row));
        rtl::TDate d = 0;
        if (TDateHelper::ConvertDate(T->RawDate(), d, config.CDateFormat, 0, dateOrderIndex))
            T->SetDate(d);
    } else {
        T->SetDate(rtl::Today());
    }

    // 2. Transaction type.
    bool typeUndecided = false;
    if (!config.ColumnTypeField.isEmpty()) {
        const QString typeCell = columns.SharedCell(TRoleColumns::sType, config.ColumnTypeField, row);
        if (!typeCell.isEmpty()) {
            T->SetTransType(typeCell);
            const int type = FlagCellType(typeCell);
            if (type != 0)
                T->SetTransactionType(type);
            else
                typeUndecided = true;
        }
    }

    // 3. Check number.
    if (!config.CheckField.isEmpty()) {
        QString check = cell(config.CheckField);
        if (!check.isEmpty() && check != QStringLiteral("0")) {
            check.remove(u'\'');
            check.remove(kQuote);
            const QString number = ExtractCheckFromMemo(check);
            T->SetCheckNum(number.isEmpty() ? check : number);
        }
    }

    // 4. References.
    if (!config.ReferenceField.isEmpty()) {
        const QString v = cell(config.ReferenceField);
        if (!v.isEmpty())
            T->SetReference(v);
    }
    if (!config.Reference2Field.isEmpty()) {
        const QString v = cell(config.Reference2Field);
        if (!v.isEmpty())
            T->SetReference2(v);
    }

    // 5. Amounts.
    auto setSigned = [&](double v) {
        if (v >= 0) {
            T->SetAmountIn(v);
            T->SetAmountOut(0);
        } else {
            T->SetAmountOut(-v);
            T->SetAmountIn(0);
        }
    };
    double value = 0;
    auto markedSign = [&](const QString &amountCell) {
        const int mark = drCrSigns ? DrCrMark(amountCell) : 0;
        if (mark != 0)
            value = mark == 1 ? -qAbs(value) : qAbs(value);
    };
    if (!config.AmountField.isEmpty()) {
        const QString amountCell = cell(config.AmountField);
        if (TryConvertRowAmount(amountCell, value)) {
            markedSign(amountCell);
            if (!writtenSignWins && T->TransactionType() == 1)
                value = -qAbs(value);
            else if (!writtenSignWins && T->TransactionType() == 2)
                value = qAbs(value);
            setSigned(value);
        }
    } else if (config.AmountInField == config.AmountOutField) {
        const QString amountCell = cell(config.AmountInField);
        if (TryConvertRowAmount(amountCell, value)) {
            markedSign(amountCell);
            if (!writtenSignWins && T->TransactionType() == 1)
                value = -qAbs(value);
            setSigned(value);
        }
    } else {
        if (TryConvertRowAmount(cell(config.AmountInField), value))
            T->SetAmountIn(qAbs(value));
        if (TryConvertRowAmount(cell(config.AmountOutField), value))
            T->SetAmountOut(qAbs(value));
    }
    if (typeUndecided)
        T->SetTransactionType(T->Amount() < 0 ? 1 : 2);

    // 6. Payee: for money in from the payer column, when the statement has one.
    if (!config.NameField.isEmpty()) {
        const QString payee = cell(!config.PayerField.isEmpty() && T->Amount() > 0 ? config.PayerField : config.NameField);
        if (!payee.isEmpty())
            T->SetRawName(payee);
        if (T->CheckNum().isEmpty() || rtl::UpperCaseAscii(T->CheckNum()) == QStringLiteral("N/A"))
            T->SetCheckNum(ExtractCheckFromMemo(payee));
    }

    // 7. Memo, with its continuation columns (Memo1, Memo2, Memo3 ...).
    if (!config.MemoField.isEmpty()) {
        const QString memo = cell(config.MemoField);
        if (!memo.isEmpty())
            T->SetMemoAndRawMemo(memo);
        const QString &memoName = config.MemoField;
        if (memoName.endsWith(u'1') && !memoName.startsWith(QStringLiteral("Field"))) {
            const QString base = memoName.left(memoName.size() - 1);
            bool continued = false;
            for (int k = 2;; ++k) {
                const QString next = base + QString::number(k);
                QString nextCell;
                if (!CSVFieldByNameExists(next, header, row, nextCell))
                    break;
                T->SetRawMemo(T->RawMemo() + u' ' + nextCell);
                continued = true;
            }
            if (continued)
                T->SetMemo(T->RawMemo());
        }
        if (T->CheckNum().isEmpty())
            T->SetCheckNum(ExtractCheckFromMemo(memo));
    }

    // 8. Text fields.
    // Most of these columns are absent: the test of the field is the caller's, inline.
    auto textOf = [&](const QString &field, void (TParsedTransaction::*setter)(const QString &)) {
        const QString v = cell(field);
        if (v.isEmpty())
            return false;
        (T->*setter)(v);
        return true;
    };
    auto text = [&](const QString &field, void (TParsedTransaction::*setter)(const QString &)) {
        return !field.isEmpty() && textOf(field, setter);
    };
    if (!config.CategoryField.isEmpty()) {
        const QString v = columns.SharedCell(TRoleColumns::sCategory, config.CategoryField, row);
        if (!v.isEmpty())
            T->SetRawCategory(v);
    }
    text(config.TagField, &TParsedTransaction::SetRawTag);
    text(config.ParentClassField, &TParsedTransaction::SetParentClass);
    text(config.ClassField, &TParsedTransaction::SetRawClass);
    text(config.IIFTypeField, &TParsedTransaction::SetIIFType);
    text(config.InvItemFIeld, &TParsedTransaction::SetInvItem);
    text(config.AddressField, &TParsedTransaction::SetAddress);
    text(config.ClearedField, &TParsedTransaction::SetCleared);
    text(config.ReimbursedField, &TParsedTransaction::SetReimbursed);
    text(config.InvestmentActionField, &TParsedTransaction::SetInvestmentAction);
    if (text(config.SecurityNameField, &TParsedTransaction::SetSecurityName)) {
        T->SetSecurityType(QStringLiteral("INTERNAL"));
        T->RegisterSecurityByName();
    }
    if (text(config.TickerField, &TParsedTransaction::SetTicker))
        T->RegisterSecurityByName();

    // 9. Numbers.
    if (!config.PriceField.isEmpty())
        T->SetPrice(TAmountHelper::ConvertAmount(cell(config.PriceField)));
    if (!config.QuantityField.isEmpty())
        T->SetQuantity(TAmountHelper::ConvertAmount(cell(config.QuantityField)));
    if (!config.CommissionField.isEmpty())
        T->SetCommission(qAbs(TAmountHelper::ConvertAmount(cell(config.CommissionField))));
    if (!config.AmountTransferredField.isEmpty())
        T->SetAmountTransferred(TAmountHelper::ConvertAmount(cell(config.AmountTransferredField)));
    if (!config.BalanceField.isEmpty())
        T->SetBalance(TAmountHelper::ConvertAmount(cell(config.BalanceField)));

    // 10. Account: a layout without account columns gives every row the default account.
    if (config.BankIDField.isEmpty() && config.AccountField.isEmpty() && config.AccountIDField.isEmpty()
        && config.CurrencyField.isEmpty() && config.AccountTypeField.isEmpty()) {
        T->AssignAccount(TParsedAccount::GetAccountLabel(QString(), QString(), QString()), fileName);
    } else {
        const QString bankID = cell(config.BankIDField);
        const QString accountName = rtl::Trim(cell(config.AccountField));
        const QString accountID = cell(config.AccountIDField);
        QString currency;
        {
            const QString c = cell(config.CurrencyField);
            int dummy = 0;
            if (c.size() == 3 && !rtl::TryStrToInt(c, dummy))
                currency = c;
        }
        const QString rawType = rtl::Trim(cell(config.AccountTypeField));
        if (!bankID.isEmpty() || !accountName.isEmpty() || !accountID.isEmpty() || !currency.isEmpty()
            || !rawType.isEmpty()) {
            const QString label = TParsedAccount::GetAccountLabel(accountName, accountID, rawType);
            TParsedAccount *account = T->AssignAccount(label, fileName);
            if (account) {
                account->SetAccountName(accountName);
                account->SetAccountRawType(rawType);
                if (!rawType.isEmpty())
                    account->SetAccountType(TParsedAccount::GetAccountType(rawType));
                if (account->AccountType() == 0)
                    account->SetAccountType(TParsedAccount::GetAccountType(accountName));
                account->SetBankID(bankID);
                account->SetAccountID(accountID);
                account->SetCurrency(currency);
            }
        } else {
            T->AssignAccount(TParsedAccount::GetAccountLabel(QString(), QString(), QString()), fileName);
        }
    }

    // 11. Splits.
    const QString *splits[] = {&config.Split1Field, &config.Split2Field, &config.Split3Field, &config.Split4Field,
                               &config.Split5Field, &config.Split6Field, &config.Split7Field, &config.Split8Field};
    for (int k = 1; k <= 8; ++k) {
        const QString &field = *splits[k - 1];
        if (field.isEmpty())
            continue;
        auto S = std::make_unique<TParsedTransaction>();
        S->SetCategory(k);
        S->SetRawCategory(field);
        S->SetRawName(T->RawName());
        double splitValue = 0;
        if (TryConvertRowAmount(cell(field), splitValue))
            S->SetSplitAmount(splitValue);
        T->AddSplitTransaction(std::move(S));
    }

    // 12. Investment clean-up.
    if (T->GetPrice() != 0 || T->Quantity() != 0) {
        if (T->SecurityName().isEmpty() && !T->RawMemo().isEmpty()) {
            QString u = rtl::UpperCaseAscii(T->RawMemo());
            u = rtl::ReplaceFirst(u, QStringLiteral(" WASH SALE "), QStringLiteral("@"));
            u = rtl::ReplaceFirst(u, QStringLiteral(" SPONS ADR "), QStringLiteral("@"));
            u = rtl::ReplaceFirst(u, QStringLiteral(" CL A "), QStringLiteral("@"));
            const int at = rtl::Pos(QStringLiteral("@"), u);
            if (at > 0)
                T->SetSecurityName(rtl::Trim(u.left(at - 1)));
        }
        if (T->InvestmentAction().isEmpty() && !T->TransType().isEmpty()
            && QStringLiteral("BUY,SELL,PURCHASE,SALE,").contains(rtl::UpperCaseAscii(T->TransType()) + u','))
            T->SetInvestmentAction(T->TransType());
        const QString action = rtl::UpperCaseAscii(T->InvestmentAction());
        if (action == QStringLiteral("SALE") || action == QStringLiteral("SOLD"))
            T->SetInvestmentAction(QStringLiteral("SELL"));
        else if (action == QStringLiteral("PURCHASE") || action == QStringLiteral("BOUGHT"))
            T->SetInvestmentAction(QStringLiteral("BUY"));
        if (!T->SecurityName().isEmpty() && T->InvestmentAction().isEmpty()) {
            if (T->Amount() > 0)
                T->SetInvestmentAction(QStringLiteral("BUY"));
            else if (T->Amount() < 0)
                T->SetInvestmentAction(QStringLiteral("SELL"));
        }
        T->SetQuantity(qAbs(T->Quantity()));
        T->SetPrice(qAbs(T->GetPrice()));
    }

    // 13. Result.
    return T->isTouched() && (T->Date() != 0 || T->Amount() != 0 || T->Quantity() != 0);
}

// The column that the row conversion reads as the one signed amount: the amount column,
// or money in and money out mapped to the same column; empty when there is none.
QString SingleAmountField(const TCSVConfig &config)
{
    if (!config.AmountField.isEmpty())
        return config.AmountField;
    return config.AmountInField == config.AmountOutField ? config.AmountInField : QString();
}

} // namespace

// Whether the sign written in the single amount column wins over the flag column: only when
// the column writes both signs and, over the rows whose flag says debit or credit, the signs
// agree with the flags (negative with debit, positive with credit) on more rows than they
// disagree. A statement whose signs oppose its flags on most rows (a card statement that
// writes purchases positive and marks them DEBIT) keeps the flags. One pass over the rows.
bool WrittenSignWins(const QStringList &lines, const TCSVConfig &config)
{
    const QString amountField = SingleAmountField(config);
    if (amountField.isEmpty() || config.ColumnTypeField.isEmpty())
        return false;
    rtl::TStringList header;
    GetHeader(lines, header, config);
    bool negative = false;
    bool positive = false;
    int agree = 0;
    int disagree = 0;
    ForEachDataRow(lines, config, [&](int, QStringList &row) {
        ExtendRow(row, header.size());
        double value = 0;
        if (!TryConvertRowAmount(CSVFieldByName(amountField, header, row), value) || value == 0)
            return;
        (value < 0 ? negative : positive) = true;
        const QString typeCell = CSVFieldByName(config.ColumnTypeField, header, row);
        const int type = typeCell.isEmpty() ? 0 : FlagCellType(typeCell);
        if (type == 0)
            return;
        if ((type == 1) == (value < 0))
            ++agree;
        else
            ++disagree;
    });
    return negative && positive && agree > disagree;
}

namespace {

// The debit or credit mark written after an amount: 1 for "...DR", 2 for "...CR" (any
// letter case, a blank allowed before the mark), 0 for none.
int DrCrMark(const QString &cell)
{
    const QString v = rtl::UpperCaseAscii(rtl::Trim(cell));
    const int n = int(v.size());
    if (n < 3 || v.at(n - 1) != u'R' || (v.at(n - 2) != u'D' && v.at(n - 2) != u'C'))
        return 0;
    int i = n - 3;
    if (v.at(i) == u' ')
        --i;
    if (i < 0 || !rtl::IsDigit(v.at(i)))
        return 0;
    return v.at(n - 2) == u'D' ? 1 : 2;
}

} // namespace

bool MayHoldDrCrMark(const QString &line)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(line.constData());
    const qsizetype n = line.size();
    // Whether the "R" at j (j >= 1) follows a "D" or "C". Setting the bit 0x20 makes an
    // ASCII capital small and leaves the small letter as it is; no other character becomes
    // "d", "c" or "r" by it.
    auto marked = [p](qsizetype j) {
        qsizetype k = j - 1;
        while (k > 0 && p[k] == u'"')
            --k;
        const char16_t m = p[k] | 0x20;
        return m == u'd' || m == u'c';
    };
    // Every "R" of the line is looked at, and a statement's lines hold many: the letters are
    // sought eight characters at a time where the processor allows it.
    qsizetype j = 1;
#ifdef __SSE2__
    const __m128i bit = _mm_set1_epi16(0x20);
    const __m128i r = _mm_set1_epi16(short(u'r'));
    for (; j + 8 <= n; j += 8) {
        const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + j)), bit);
        // Two bits of the mask for each character.
        for (quint32 mask = quint32(_mm_movemask_epi8(_mm_cmpeq_epi16(a, r))); mask != 0; mask &= mask - 1) {
            const qsizetype at = j + qCountTrailingZeroBits(mask) / 2;
            mask &= mask - 1;  // the second bit of the character
            if (marked(at))
                return true;
        }
    }
#endif
    for (; j < n; ++j)
        if ((p[j] | 0x20) == u'r' && marked(j))
            return true;
    return false;
}

namespace {

// Whether the single amount column writes both "...Dr" and "...Cr". Then a Cr amount is
// money in and a Dr amount money out; a column with Cr alone keeps the card reading (Cr, a
// payment to the card, taken as written by the amount conversion). One pass over the rows.
bool WritesDrAndCr(const QStringList &lines, const TCSVConfig &config)
{
    const QString amountField = SingleAmountField(config);
    if (amountField.isEmpty())
        return false;
    rtl::TStringList header;
    GetHeader(lines, header, config);
    const int column = header.IndexOf(amountField);
    if (column < 0)
        return false;
    // The data rows as ForEachDataRow gives them, but only the lines that can hold a mark
    // are split, and the look ends once both marks are seen.
    const TDateStateKeeper keep;
    const QChar separator = config.CFieldSeparator;
    bool dr = false;
    bool cr = false;
    QStringList row;
    for (int i = FirstDataRow(config); i < lines.size() && !(dr && cr); ++i) {
        const QString &line = lines[i];
        if (!line.contains(separator) || !MayHoldDrCrMark(line))
            continue;
        ParseCSVLine(line, row, separator);
        if (column >= row.size())
            continue;
        const int mark = DrCrMark(row[column]);
        if (mark == 1)
            dr = true;
        else if (mark == 2)
            cr = true;
    }
    return dr && cr;
}

// Splits a line the common CSV way: a quote opens a quoted field only at the start of a
// field (blanks before it allowed); inside it a doubled quote is one quote; a quote
// anywhere else is a stray and left out. The fields are trimmed.
void SplitCommonCSV(const QString &line, QChar separator, QStringList &fields)
{
    fields.clear();
    const QString text = FixSpace(line);
    QString field;
    bool inQuotes = false;
    bool atStart = true;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == kQuote && i + 1 < n && text.at(i + 1) == kQuote) {
                field.append(kQuote);
                ++i;
            } else if (c == kQuote) {
                inQuotes = false;
            } else {
                field.append(c);
            }
        } else if (c == separator) {
            fields.append(rtl::Trim(field));
            field.clear();
            atStart = true;
        } else if (c == kQuote) {
            if (atStart)
                inQuotes = true;
            atStart = false;
        } else {
            field.append(c);
            if (c.unicode() > 32)
                atStart = false;
        }
    }
    fields.append(rtl::Trim(field));
}

// A row of k fewer cells than the header whose cell under the leftmost amount column is a
// text that is no amount, while the cell k columns to its left is an amount, lost k cells
// before its amount (empty columns a bank left out): k empty cells go in before the amount,
// so that it lines up under its column.
void AlignShortRow(QStringList &row, qsizetype width, int amountColumn)
{
    const int k = int(width - row.size());
    if (k <= 0 || amountColumn < k || amountColumn >= row.size())
        return;
    const QString under = rtl::Trim(row[amountColumn]);
    if (under.isEmpty() || TAmountHelper::isThisAmount(under)
        || !TAmountHelper::isThisAmount(rtl::Trim(row[amountColumn - k])))
        return;
    for (int j = 0; j < k; ++j)
        row.insert(amountColumn - k, QString());
}

} // namespace

bool RowToTransaction(const rtl::TStringList &header, const QStringList &row, const TCSVConfig &config,
                      const QString &fileName, TParsedTransaction *T, int *dateOrderIndex)
{
    TRoleColumns columns(header);
    return RowToTransactionSigned(header, row, config, fileName, T, dateOrderIndex, false, columns);
}

namespace {

// Whether the memo's tested form (see TMatchHelper::NormalizeValue) may begin with a balance
// or total word; false only when it surely cannot. Both tests of a balance or total line ask
// for a word at the start of the tested form (the whole form is a word only if a word begins
// it), and most memos are told apart by their first four characters that the normalisation
// keeps: when these (or those before the first character beyond ASCII) are ASCII,
// upper-cased a to z, and no word begins as they do (as far as the shorter of the two goes),
// no word begins the tested form. A memo that begins beyond ASCII is left to the full test. The words' first characters are taken as far as they are ASCII, in
// the same upper case; a word's "i", which a Turkish upper-casing dots, is then an "I" on both
// sides, which can only let more memos through to the full test.
bool MayBeginBalanceWord(const QString &rawMemo)
{
    // Up to four characters in the 16-bit lanes of a number, the first in the lowest.
    constexpr int kLanes = 4;
    struct TPrefix {
        quint64 Text;
        int Length;
    };
    struct TPrefixes {
        std::array<std::vector<TPrefix>, 128> ByFirst;  // by the first character
        bool Off = false;  // a word that is empty or begins beyond ASCII: no quick answer
    };
    static const TPrefixes kWords = [] {
        TPrefixes words;
        for (const QString *list : {&kBalanceTotalWords, &kBalanceLineWords})
            for (QString word : rtl::SplitCommaText(*list)) {
                word.remove(u' ');
                word.remove(u'.');
                TPrefix prefix{0, 0};
                for (; prefix.Length < kLanes && prefix.Length < word.size(); ++prefix.Length) {
                    const char16_t c = word.at(prefix.Length).unicode();
                    if (c >= 0x80)
                        break;
                    const char16_t upper = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
                    prefix.Text |= quint64(upper) << (16 * prefix.Length);
                }
                if (prefix.Length == 0) {
                    words.Off = true;
                    return words;
                }
                std::vector<TPrefix> &bucket = words.ByFirst[prefix.Text & 0xFFFF];
                if (std::none_of(bucket.begin(), bucket.end(), [&](const TPrefix &p) {
                        return p.Text == prefix.Text && p.Length == prefix.Length;
                    }))
                    bucket.push_back(prefix);
            }
        return words;
    }();
    if (kWords.Off)
        return true;
    quint64 text = 0;
    int length = 0;
    for (const QChar ch : rawMemo) {
        const char16_t c = ch.unicode();
        if (c >= 0x80) {
            // Whatever the normalisation makes of it, it comes after the characters seen.
            if (length == 0)
                return true;
            break;
        }
        switch (c) {
        case u' ': case u'(': case u')': case u':': case u'/': case u'$': case u'*': case u'&': case u'\\':
        case u'|': case u'.': case u'=': case u'-': case u'#': case u'\'': case u'`':
            continue;  // left out of the tested form
        default:
            break;
        }
        const char16_t upper = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
        text |= quint64(upper) << (16 * length);
        if (++length == kLanes)
            break;
    }
    if (length == 0)
        return false;  // an empty tested form: no word is empty
    for (const TPrefix &word : kWords.ByFirst[text & 0xFFFF]) {
        const int shared = std::min(length, word.Length);
        const quint64 mask = shared == kLanes ? ~quint64(0) : (quint64(1) << (16 * shared)) - 1;
        if (((text ^ word.Text) & mask) == 0)
            return true;
    }
    return false;
}

} // namespace

const QString &BalanceTotalWords() { return kBalanceTotalWords; }
const QString &BalanceLineWords() { return kBalanceLineWords; }

bool IsBalanceOrTotalLine(const QString &rawMemo, bool hasDateOrAmount)
{
    if (!MayBeginBalanceWord(rawMemo))
        return false;
    // Every kept row's memo is tested: it is normalised without a text of its own.
    const TNormalizedValue memo(rawMemo);
    if (!hasDateOrAmount && memo.Matches(kBalanceTotalWords, false, true))
        return true;
    return memo.Matches(kBalanceLineWords, true, false);
}

int ScanCSV(QStringList &lines, const TCSVConfig &config, rtl::TStringList *header,
            TParsedTransactionList *transactions, const TCSVHeaderCallback &headerCallback,
            const TCSVRowCallback &rowCallback, const QString &fileName, int *undatedLeftOut, bool releaseLines)
{
    if (undatedLeftOut)
        *undatedLeftOut = 0;
    int count = 0;
    TDateHelper::ConsiderDotAsSeparator(true);
    TrimStrings(lines);
    const int n = int(lines.size());

    rtl::TStringList privateHeader;
    rtl::TStringList &hdr = header ? *header : privateHeader;
    GetHeader(lines, hdr, config);
    if (headerCallback)
        headerCallback(hdr);

    // The order a date of this statement proves is recorded by the date helper as its
    // confirmed order. Each row's date is converted from "nothing proven", so that neither
    // an order proven by an earlier file nor a date-like text in another column is taken
    // for this statement's own. A date cell that can be read only in another order than the
    // rows' ("29.03.18" under m/d/y) proves that order for this statement as well, whatever
    // its year: one date column is never read in two orders. The last order proven by a
    // date cell wins.
    const QString confirmedBefore = TDateHelper::ConfirmedDateFormat();
    QString proven;
    // The order the rows' dates are tried in first (the one ConvertDate starts from).
    int rowsOrder = TDateHelper::GetDefaultDateFormats().IndexOf(
        config.CDateFormat.isEmpty() ? TDateHelper::PreferredDateFormat() : config.CDateFormat);
    if (rowsOrder < 0)
        rowsOrder = 0;

    const int first = FirstDataRow(config);
    const int before = transactions ? transactions->Count() : 0;
    const bool writtenSignWins = transactions && WrittenSignWins(lines, config);
    const bool drCrSigns = transactions && WritesDrAndCr(lines, config);
    // The leftmost amount column, under which a short row's amount is lined up.
    int amountColumn = -1;
    for (const QString *field : {&config.AmountField, &config.AmountInField, &config.AmountOutField}) {
        const int c = field->isEmpty() ? -1 : hdr.IndexOf(*field);
        if (c >= 0 && (amountColumn < 0 || c < amountColumn))
            amountColumn = c;
    }
    rtl::TStringList resplit;
    const QChar separator = config.CFieldSeparator;
    QString debitMarker;
    QString creditMarker;
    bool dotDates = true;
    rtl::TStringList row;
    TRoleColumns columns(hdr);
    for (int i = first; i < n; ++i) {
        const QString &line = lines[i];
        if (!line.contains(separator)) {
            if (releaseLines)
                lines[i] = QString();
            continue;
        }
        ParseCSVLine(line, row, separator);
        // A quote inside a field (`;Bakery";`) makes the quoted splitting run over the
        // separators: split the common CSV way, the row is taken when it fits the header.
        if (config.CHasHeader && row.size() != hdr.size() && line.contains(kQuote)) {
            SplitCommonCSV(line, separator, resplit);
            if (resplit.size() == hdr.size())
                row.swap(resplit);
        }
        // The line is split: nothing reads it again (a cell may go on sharing its text).
        if (releaseLines)
            lines[i] = QString();
        if (amountColumn >= 0)
            AlignShortRow(row, hdr.size(), amountColumn);
        ExtendRow(row, hdr.size());
        if (AllEmpty(row))
            continue;
        if (i == n - 1 && first > 1) {
            bool totalLine = false;
            for (const QString &c : row)
                if (rtl::UpperCaseAscii(c).contains(QStringLiteral("TOTAL:"))) {
                    totalLine = true;
                    break;
                }
            if (totalLine)
                break;
        }
        if (rowCallback)
            rowCallback(quint32(i), hdr, row, config, fileName);
        if (!transactions)
            continue;
        // Dots as date separators follow the date column: a date written with "/" or "-" in
        // another column (a timestamp inside a memo) must not make the dotted dates of the
        // date column unreadable for the rest of the statement.
        if (!config.DateField.isEmpty()) {
            if (dotDates) {
                const QString dateCell = columns.Cell(config.DateField, row);
                if ((dateCell.contains(u'/') || dateCell.contains(u'-')) && TDateHelper::IsDate(dateCell, false))
                    dotDates = false;
            }
            if (TDateHelper::IsDotConsideredAsSeparator() != dotDates)
                TDateHelper::ConsiderDotAsSeparator(dotDates);
        }
        // Only the date column proves an order: a date-like text in another column (seen
        // while the line was split) must not decide how the statement's dates are read.
        TDateHelper::SetConfirmedDateFormat(QString());
        auto T = std::make_unique<TParsedTransaction>();
        int dateOrder = -1;
        const bool converted =
            RowToTransactionSigned(hdr, row, config, fileName, T.get(), &dateOrder, writtenSignWins, columns, drCrSigns);
        if (!TDateHelper::ConfirmedDateFormat().isEmpty())
            proven = TDateHelper::ConfirmedDateFormat();
        if (dateOrder >= 0 && dateOrder != rowsOrder)
            proven = TDateHelper::GetDateFormatByIndex(dateOrder);
        if (!converted)
            continue;
        // A balance or total line: its memo begins with one of the words and the row has
        // neither a date nor an amount, or its whole memo is one of the words, whatever the
        // row holds ("Opening balance" with the balance as its amount).
        if (IsBalanceOrTotalLine(T->RawMemo(), T->Date() != 0 || T->Amount() != 0))
            continue;
        TParsedTransaction *kept = T.get();
        ++count;
        const int index = transactions->Add(std::move(T));
        kept->SetRow(index + 1);
        if (LogTarget())
            log(kept->RawDate() + u';' + rtl::DateToStr(kept->Date()));
        if (kept->Date() == 0) {
            rtl::TDate unused = 0;
            TDateHelper::SetConfirmedDateFormat(QString());
            TDateHelper::ConvertDate(kept->RawDate(), unused, 0);
            if (!TDateHelper::ConfirmedDateFormat().isEmpty())
                proven = TDateHelper::ConfirmedDateFormat();
        }
        if (kept->TransactionType() == 1 && debitMarker.isEmpty() && !kept->TransType().isEmpty())
            debitMarker = kept->TransType();
        if (kept->TransactionType() == 2 && creditMarker.isEmpty() && !kept->TransType().isEmpty())
            creditMarker = kept->TransType();
    }

    const int after = transactions ? transactions->Count() : 0;

    // Statements that mark only their credits: the untyped amounts of this scan are debits.
    // Transactions of files loaded before are not touched.
    if (debitMarker.isEmpty() && !creditMarker.isEmpty()) {
        for (int k = before; k < after; ++k) {
            TParsedTransaction *t = transactions->Items(k);
            if (t->TransType().isEmpty())
                t->SetAmount(-t->Amount());
        }
    }

    // Date order: the rows were converted with the layout's order. When a date of the
    // statement proved another order (or the proven order differs from the preferred one),
    // the proven order becomes the preferred one and every date of this statement is
    // converted again with it. A statement that proves nothing keeps the layout's order.
    const bool provedHere = !proven.isEmpty();
    TDateHelper::SetConfirmedDateFormat(provedHere ? proven : confirmedBefore);
    const bool differsFromRows = provedHere && TDateHelper::GetDateFormatIndex(proven) != rowsOrder;
    if (provedHere && (TDateHelper::RescanNeeded() || differsFromRows)) {
        TDateHelper::SetConfirmedAsPreferredDateFormat();
        if (!config.DateField.isEmpty() && TDateHelper::IsDotConsideredAsSeparator() != dotDates)
            TDateHelper::ConsiderDotAsSeparator(dotDates);
        for (int k = before; k < after; ++k) {
            TParsedTransaction *t = transactions->Items(k);
            rtl::TDate d = 0;
            if (TDateHelper::ConvertDate(t->RawDate(), d, 0))
                t->SetDate(d);
        }
    }

    // No date is made up: a row whose date cell cannot be read (a "Pending" cell, an empty
    // cell), or every row when the layout has no date column (the row conversion's today),
    // is left out and counted, once the dates had their last reading above.
    if (transactions) {
        const bool noDateColumn = config.DateField.isEmpty();
        const int left = transactions->DeleteFrom(
            before, [noDateColumn](const TParsedTransaction &t) { return noDateColumn || t.Date() == 0; });
        if (left > 0) {
            count -= left;
            for (int k = before; k < transactions->Count(); ++k)
                transactions->Items(k)->SetRow(k + 1);
        }
        if (undatedLeftOut)
            *undatedLeftOut = left;
    }
    return count;
}
